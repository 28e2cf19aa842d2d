#include "tools/graphviz.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace {

// Both ends of a pipe, closed when it goes out of scope.
struct Pipe {
  int Fd[2] = {-1, -1};
  bool Open() { return pipe2(Fd, O_CLOEXEC) == 0; }
  void Close(int end) {
    if (Fd[end] >= 0) close(Fd[end]);
    Fd[end] = -1;
  }
  ~Pipe() {
    Close(0);
    Close(1);
  }
};

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

DotResult RenderSvg(const std::string& dot, std::string& svg, std::string& reason) {
  Pipe in, out;
  if (!in.Open() || !out.Open()) {
    reason = Reason("pipe");
    return DotResult::Failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.Fd[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.Fd[1], STDOUT_FILENO);
  // The graph places every node and routed edge itself: neato's -n2 keeps them.
  char program[] = "dot", layout[] = "-Kneato", keep[] = "-n2", format[] = "-Tsvg";
  char* argv[] = {program, layout, keep, format, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    reason = spawned == ENOENT ? "no dot on PATH" : std::strerror(spawned);
    return spawned == ENOENT ? DotResult::NotInstalled : DotResult::Failed;
  }
  in.Close(0);
  out.Close(1);

  // dot may stop reading early (a syntax error): its pipe's close then shows as a
  // failed write, not as SIGPIPE ending this program.
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  size_t written = 0;
  bool writeFailed = false;
  svg.clear();
  while (out.Fd[0] >= 0) {
    pollfd fds[2] = {{out.Fd[0], POLLIN, 0}, {in.Fd[1], POLLOUT, 0}};
    const nfds_t count = in.Fd[1] >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      // At most PIPE_BUF bytes: a pipe that polls writable takes them without blocking.
      const size_t chunk = std::min<size_t>(dot.size() - written, PIPE_BUF);
      const ssize_t n = write(in.Fd[1], dot.data() + written, chunk);
      if (n > 0) written += size_t(n);
      else if (n < 0 && errno != EINTR && errno != EAGAIN) writeFailed = true;
      if (written == dot.size() || writeFailed) in.Close(1);
    }
    if (fds[0].revents != 0) {
      char buffer[65536];
      const ssize_t n = read(out.Fd[0], buffer, sizeof buffer);
      if (n > 0) svg.append(buffer, size_t(n));
      else if (n == 0 || errno != EINTR) out.Close(0);
    }
  }
  // Both ends closed before the wait: a dot still writing then ends instead of
  // waiting for a reader.
  in.Close(1);
  out.Close(0);
  sigaction(SIGPIPE, &saved, nullptr);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 127: what was found as dot could not run its program (a wrapper whose target
  // is gone, as a shell reports a command it cannot find).
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    reason = "the dot on PATH could not be run, exit status 127";
    return DotResult::NotInstalled;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || writeFailed) {
    reason = WIFEXITED(status) ? "dot ended with exit status " + std::to_string(WEXITSTATUS(status))
                               : "dot was ended by signal " + std::to_string(WTERMSIG(status));
    return DotResult::Failed;
  }
  return DotResult::Drawn;
}
