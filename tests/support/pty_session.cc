#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "tests/support/without_root.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int MillisecondsLeft(PtySession::Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - PtySession::Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), INT_MAX));
}

// The program's path: as given when it holds a slash, else the first match in PATH.
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// The inherited environment with the overrides applied, as NAME=value strings.
std::vector<std::string> BuildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = std::any_of(overrides.begin(), overrides.end(),
                                  [&](const auto& o) { return o.first == name; });
    if (!overridden) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

bool IsUtf8Locale(const std::string& locale) {
  std::string lower;
  for (char ch : locale) lower.push_back(static_cast<char>(tolower(static_cast<unsigned char>(ch))));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Closes every descriptor from 3 up except those in keep (sorted). Runs in the forked
// child, so only async-signal-safe calls.
void CloseOtherFds(const int* keep, size_t count) {
  unsigned int from = 3;
  for (size_t i = 0; i <= count; ++i) {
    unsigned int to = i < count ? static_cast<unsigned int>(keep[i]) : UINT_MAX;
    if (i < count && keep[i] < 3) continue;
    if (to > from) {
      unsigned int last = i < count ? to - 1 : UINT_MAX;
      if (syscall(SYS_close_range, from, last, 0) != 0) {
        // Kernels without close_range: close a bounded range one by one.
        unsigned int bounded = std::min(last, 65535u);
        for (unsigned int fd = from; fd <= bounded; ++fd) close(static_cast<int>(fd));
      }
    }
    if (i < count) from = to + 1;
  }
}

}  // namespace

PtySession::PtySession(const PtyOptions& options) { Start(options); }

PtySession::PtySession(std::vector<std::string> argv) {
  PtyOptions options;
  options.Argv = std::move(argv);
  Start(options);
}

void PtySession::Start(const PtyOptions& options) {
  screen_ = std::make_unique<VtermScreen>(options.Rows, options.Columns,
                                          IsUtf8Locale(options.Locale));
  if (options.Argv.empty()) return;

  // Everything the child needs is made before the fork: other threads of this process
  // may hold locks, so the child may only make async-signal-safe calls.
  std::string program = ResolveProgram(options.Argv[0]);
  std::vector<char*> argv;
  for (const auto& a : options.Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::pair<std::string, std::string>> overrides = {
      {"TERM", "xterm"}, {"LANG", options.Locale}, {"LC_ALL", options.Locale}};
  for (const auto& e : options.Environment) {
    overrides.erase(std::remove_if(overrides.begin(), overrides.end(),
                                   [&](const auto& o) { return o.first == e.first; }),
                    overrides.end());
    overrides.push_back(e);
  }
  std::vector<std::string> env_strings = BuildEnvironment(overrides);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Descriptor moves: {source, target}; standard streams off the terminal first.
  std::vector<std::pair<int, int>> moves;
  if (options.StdinFd >= 0) moves.emplace_back(options.StdinFd, 0);
  if (options.StdoutFd >= 0) moves.emplace_back(options.StdoutFd, 1);
  if (options.StderrFd >= 0) moves.emplace_back(options.StderrFd, 2);
  for (const auto& m : options.InheritFds) moves.push_back(m);
  int high = 10;
  for (const auto& [source, target] : moves) high = std::max({high, source + 1, target + 1});

  int exec_error[2];
  if (pipe2(exec_error, O_CLOEXEC) != 0) return;
  std::vector<int> keep;
  for (const auto& m : moves) keep.push_back(m.second);
  keep.push_back(exec_error[1]);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::vector<int> staged(moves.size(), -1);
  const char* directory = options.Directory.empty() ? nullptr : options.Directory.c_str();

  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(options.Rows);
  ws.ws_col = static_cast<unsigned short>(options.Columns);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    close(exec_error[0]);
    close(exec_error[1]);
    return;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {master, slave, exec_error[0], exec_error[1]}) close(fd);
    return;
  }
  if (pid == 0) {
    // Sources are first copied above every target (and before the terminal takes 0-2)
    // so that no move overwrites a source still to be moved.
    for (size_t i = 0; i < moves.size(); ++i) staged[i] = fcntl(moves[i].first, F_DUPFD, high);
    // A new session with the pseudo-terminal as its controlling terminal.
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
    for (int fd = 0; fd < 3; ++fd)
      if (dup2(slave, fd) < 0) _exit(127);
    // Ignored signals survive exec; the program must see the ordinary ones.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGTTIN, SIGTTOU,
                    SIGTSTP, SIGALRM}) {
      signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (size_t i = 0; i < moves.size(); ++i) {
      if (staged[i] < 0 || dup2(staged[i], moves[i].second) < 0) _exit(127);
    }
    CloseOtherFds(keep.data(), keep.size());
    int err = 0;
    if (options.WithoutRoot && !LeaveRoot()) {
      err = errno;
    } else if (directory && chdir(directory) != 0) {
      err = errno;
    } else {
      execve(program.c_str(), argv.data(), envp.data());
      err = errno;
    }
    ssize_t ignored = write(exec_error[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }

  close(exec_error[1]);
  int err = 0;
  ssize_t got;
  do {
    got = read(exec_error[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(exec_error[0]);
  if (got > 0) {
    // The program did not start: reap the child now; Started() stays false.
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(master);
    close(slave);
    exited_ = true;
    output_ended_ = true;
    status_ = 127;
    return;
  }

  pid_ = pid;
  master_ = master;
  slave_ = slave;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    wake_[0] = wake_[1] = -1;
  }
  reader_ = std::thread([this] { ReaderLoop(); });
}

PtySession::~PtySession() {
  if (reader_.joinable()) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!exited_) KillAndReap(lock);
    }
    TellReader('q');
    reader_.join();
  }
  for (int fd : {master_, slave_, pidfd_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

// The reader owns the master descriptor and the reaping of the child: it drains the
// terminal, reaps the child when it ends, and then drains what the child left.
void PtySession::ReaderLoop() {
  char buf[4096];
  const int master = master_;
  bool reading = true;
  bool reaped = false;
  for (;;) {
    bool paused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paused = paused_ && !reaped;
    }
    pollfd fds[3] = {{reading && !paused ? master : -1, POLLIN, 0},
                     {wake_[0], POLLIN, 0},
                     {reaped ? -1 : pidfd_, POLLIN, 0}};
    // Without a pidfd the child is looked at every few milliseconds.
    int wait_ms = (!reaped && pidfd_ < 0) ? 5 : -1;
    if (reaped && !reading) wait_ms = -1;
    int n = poll(fds, 3, wait_ms);
    if (n < 0 && errno != EINTR) {
      // Not expected with valid descriptors; back off instead of spinning, and keep
      // going so the child is still reaped.
      poll(nullptr, 0, 5);
      continue;
    }

    if (n > 0 && fds[1].revents) {
      char command = 0;
      if (read(wake_[0], &command, 1) == 1 && command == 'h') {
        // Hangup closes the master once the reader has let go of it.
        reading = false;
        std::lock_guard<std::mutex> lock(mutex_);
        hung_up_ = true;
        changed_.notify_all();
      }
      if (command == 'q') break;
    }

    if (reading && !paused && n > 0 && fds[0].revents) {
      ssize_t r = read(master, buf, sizeof buf);
      if (r > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.append(buf, static_cast<size_t>(r));
        changed_.notify_all();
      } else if (!(r < 0 && (errno == EINTR || errno == EAGAIN))) {
        // EIO: no slave descriptor is left open anywhere.
        reading = false;
        std::lock_guard<std::mutex> lock(mutex_);
        output_ended_ = true;
        changed_.notify_all();
      }
    }

    if (!reaped) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped = true;
        // Our own slave copy is all that keeps the terminal open now (unless a
        // grandchild has it); closing it lets the reader see the end of the output.
        close(slave_);
        std::lock_guard<std::mutex> lock(mutex_);
        slave_ = -1;
        exited_ = true;
        if (WIFEXITED(status))
          status_ = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
          status_ = SignalStatus(WTERMSIG(status));
        changed_.notify_all();
      }
    }
  }
}

void PtySession::TellReader(char command) {
  ssize_t ignored = write(wake_[1], &command, 1);
  (void)ignored;
}

void PtySession::KillAndReap(std::unique_lock<std::mutex>& lock) {
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  changed_.wait(lock, [this] { return exited_; });
}

void PtySession::SyncLocked() {
  if (pending_.empty()) return;
  screen_->Feed(pending_);
  pending_.clear();
}

bool PtySession::Type(std::string_view bytes) {
  if (master_ < 0) return false;
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t w = write(master_, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      // The child is not reading; wait until there is room, within the deadline.
      pollfd p = {master_, POLLOUT, 0};
      if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool PtySession::WaitFor(const std::function<bool(const VtermScreen&)>& predicate,
                         milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    SyncLocked();
    if (predicate(*screen_)) return true;
    if (output_ended_) return false;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      SyncLocked();
      return predicate(*screen_);
    }
  }
}

bool PtySession::WaitFor(std::string_view text, milliseconds timeout) {
  return WaitFor([text](const VtermScreen& s) { return s.Contains(text); }, timeout);
}

bool PtySession::WaitForBytes(std::string_view substring, milliseconds timeout) {
  return WaitFor(
      [substring](const VtermScreen& s) {
        return s.Bytes().find(substring) != std::string::npos;
      },
      timeout);
}

int PtySession::WaitExit(milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timed_out_) return kTimedOut;
  if (pid_ <= 0) return exited_ ? status_ : kTimedOut;
  auto deadline = Clock::now() + timeout;
  if (!changed_.wait_until(lock, deadline, [this] { return exited_; })) {
    KillAndReap(lock);
    timed_out_ = true;
    return kTimedOut;
  }
  // What the child wrote before it ended may still be in the terminal. A grandchild
  // keeping the terminal open would hold this up, so the wait is short.
  auto drain_deadline = std::min(deadline, Clock::now() + milliseconds(2000));
  changed_.wait_until(lock, drain_deadline, [this] { return output_ended_; });
  return status_;
}

void PtySession::Hangup() {
  if (!reader_.joinable() || master_ < 0) return;
  TellReader('h');
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return hung_up_; });
  close(master_);
  master_ = -1;
  output_ended_ = true;
  changed_.notify_all();
}

bool PtySession::Signal(int sig) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pid_ <= 0 || exited_) return false;
  return kill(pid_, sig) == 0;
}

void PtySession::PauseReading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
  }
  TellReader('p');  // wakes the reader to take the new state
}

void PtySession::ResumeReading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
  }
  TellReader('p');
}

bool PtySession::InputPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slave_ < 0) return false;
  // Unlike FIONREAD, a poll first moves what the terminal has received into its
  // input queue, so keys still on their way count too.
  pollfd p = {slave_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool PtySession::HasExited(milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (pid_ <= 0) return exited_;
  return changed_.wait_for(lock, timeout, [this] { return exited_; });
}

std::string PtySession::Bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  SyncLocked();
  return screen_->Bytes();
}

const VtermScreen& PtySession::Screen() {
  std::lock_guard<std::mutex> lock(mutex_);
  SyncLocked();
  return *screen_;
}

std::string PtySession::ScreenDump() {
  std::lock_guard<std::mutex> lock(mutex_);
  SyncLocked();
  const std::string& bytes = screen_->Bytes();
  size_t tail = std::min<size_t>(bytes.size(), 400);
  return screen_->Dump() + "last bytes: " + EscapeBytes(bytes.substr(bytes.size() - tail)) +
         "\n";
}
