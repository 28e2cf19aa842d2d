// A caller who stops reading, on each link (standard input/output on a
// pseudo-terminal and on pipes, a TCP socket, a serial line): the door's writes
// then wait in its one poll, so the time and inactivity limits, a termination
// signal, the sysop's keys and the output timeout still end the visit through the
// exit chain, and keys typed meanwhile are kept in their order.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/adventure_visit.h"
#include "tests/support/connection.h"
#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/tcp_pair.h"

using namespace adventure_e2e;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

enum class Via { Pty, Pipe, Socket, Serial };

const char* ViaName(Via via) {
  switch (via) {
    case Via::Pty: return "Pty";
    case Via::Pipe: return "Pipe";
    case Via::Socket: return "Socket";
    case Via::Serial: return "Serial";
  }
  return "?";
}

void PrintTo(Via via, std::ostream* os) { *os << ViaName(via); }

int BytesToRead(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Polls a condition every few milliseconds until it holds or the deadline passes
// (descriptor states have no event of their own to wait on).
template <typename Condition>
bool Eventually(Condition condition, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// The caller's side of one link and the program's side of it, as the test sees
// both. On the program's own pseudo-terminal the session is the caller; on the
// other links the session's terminal is the local screen and keyboard.
class CallerLine {
 public:
  explicit CallerLine(Via via) : via_(via) {
    switch (via) {
      case Via::Pty: ok_ = true; break;
      case Via::Pipe: ok_ = MakePipes(); break;
      case Via::Socket: ok_ = MakeSocket(); break;
      case Via::Serial: ok_ = MakeSerial(); break;
    }
  }
  ~CallerLine() {
    for (int fd : {read_, write_, door_in_, child_in_, child_out_})
      if (fd >= 0) close(fd);
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  bool Ok() const { return ok_; }

  // Puts the program's ends of the line into options and args.
  void Give(PtyOptions& options, std::vector<std::string>& args) const {
    switch (via_) {
      case Via::Pty: break;
      case Via::Pipe:
        options.StdinFd = child_in_;
        options.StdoutFd = child_out_;
        break;
      case Via::Socket:
        options.InheritFds = {{child_in_, 3}};
        args.push_back("/H3");
        break;
      case Via::Serial: args.push_back("/D" + device_); break;
    }
  }

  // The session started: the test's copies of the program's ends are not needed
  // (the ones kept for looking at the line stay).
  void Started(PtySession& session) {
    session_ = &session;
    if (via_ == Via::Pipe) {
      close(child_in_);
      close(child_out_);
      child_in_ = child_out_ = -1;
    }
    if (via_ == Via::Socket) {
      close(child_in_);
      child_in_ = -1;
    }
  }

  bool Send(std::string_view keys) {
    if (via_ == Via::Pty) return session_->Type(keys);
    const auto deadline = Clock::now() + milliseconds(10000);
    while (!keys.empty()) {
      const ssize_t n = write(write_, keys.data(), keys.size());
      if (n > 0) {
        keys.remove_prefix(size_t(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p{write_, POLLOUT, 0};
      if (Clock::now() > deadline || poll(&p, 1, 100) < 0) return false;
    }
    return true;
  }

  // Reads what the program sent until text has come after the first from bytes
  // (the caller reads).
  bool ReadUntil(std::string_view text, size_t from = 0, milliseconds timeout = milliseconds(10000)) {
    if (via_ == Via::Pty) {
      return session_->WaitFor(
          [&](const VtermScreen& s) { return s.Bytes().find(text, from) != std::string::npos; },
          timeout);
    }
    const auto deadline = Clock::now() + timeout;
    while (bytes_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(read_, buf, sizeof buf);
      if (n <= 0) return bytes_.find(text, from) != std::string::npos;
      bytes_.append(buf, size_t(n));
    }
    return true;
  }

  // Types what the line takes now, never waiting (a caller who floods keys); false
  // when the line has failed.
  bool Flood(std::string_view keys) {
    if (via_ == Via::Pty) return session_->Type(keys);
    if (!nonBlocking_) fcntl(write_, F_SETFL, fcntl(write_, F_GETFL) | O_NONBLOCK);
    nonBlocking_ = true;
    const ssize_t n = write(write_, keys.data(), keys.size());
    return n >= 0 || errno == EAGAIN || errno == EINTR;
  }

  // Reads at most n bytes of what the program sent, if any have come (a caller who
  // reads now and then; socket, pipe and serial links).
  void Sip(size_t n) {
    pollfd p{read_, POLLIN, 0};
    char buf[4096];
    if (via_ == Via::Pty || poll(&p, 1, 0) <= 0) return;
    const ssize_t got = read(read_, buf, std::min(n, sizeof buf));
    if (got > 0) bytes_.append(buf, size_t(got));
  }

  // Bytes sent that wait in the system's buffers, unread by the program (socket,
  // pipe and serial links).
  int KeysWaiting() { return via_ == Via::Pty ? -1 : BytesToRead(door_in_); }

  // The caller's terminal freezes: nothing more is read until ReadUntil.
  void StopReading() {
    if (via_ == Via::Pty) session_->PauseReading();
  }
  void ResumeReading() {
    if (via_ == Via::Pty) session_->ResumeReading();
  }

  std::string Bytes() { return via_ == Via::Pty ? session_->Bytes() : bytes_; }

  // The program has read every key sent to it.
  bool KeysTaken() {
    switch (via_) {
      case Via::Pty: return !session_->InputPending();
      case Via::Serial: {
        // A poll, unlike FIONREAD, counts keys the terminal has not queued yet.
        pollfd p{door_in_, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
      }
      case Via::Pipe:
      case Via::Socket: return BytesToRead(door_in_) == 0;
    }
    return false;
  }

 private:
  bool MakePipes() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    // One page: the pipe is full after 4 KiB.
    if (fcntl(out[1], F_SETPIPE_SZ, 4096) < 0) return false;
    child_in_ = in[0];
    write_ = in[1];
    read_ = out[0];
    child_out_ = out[1];
    door_in_ = dup(in[0]);
    return door_in_ >= 0;
  }

  // A loopback TCP connection whose caller offers a small window and whose
  // program's end buffers little, so a caller who stops reading stops the door
  // after a few KiB (otherwise the system buffers megabytes).
  bool MakeSocket() {
    if (!LoopbackTcpPair(child_in_, read_, 2048)) return false;
    write_ = dup(read_);
    const int send = 4096;
    setsockopt(child_in_, SOL_SOCKET, SO_SNDBUF, &send, sizeof send);
    door_in_ = dup(child_in_);
    return write_ >= 0 && door_in_ >= 0;
  }

  bool MakeSerial() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    device_ = name;
    read_ = master;
    write_ = dup(master);
    door_in_ = slave;  // kept open: the line stays up while the program opens it
    return write_ >= 0;
  }

  Via via_;
  bool ok_ = false;
  PtySession* session_ = nullptr;
  int read_ = -1;       // the caller reads here
  int write_ = -1;      // and types here
  int door_in_ = -1;    // the program's input, to see whether it has read the keys
  int child_in_ = -1;   // the program's descriptors until it has started
  int child_out_ = -1;
  std::string device_;
  std::string bytes_;
  bool nonBlocking_ = false;
};

// Keys that keep a visit in the first room writing: the help screen, and on after
// its pause.
constexpr std::string_view kBusyKeys = "? ";

// The player wins the fight for certain.
const PlayerSetup kStrongPlayer{32767, 1, 1, 1};

// Plays through the gate and the fight as a caller who reads, to the first room.
bool ToTheFirstRoom(CallerLine& line) {
  if (!line.ReadUntil("Enter your choice, Joe") || !line.Send("EF")) return false;
  for (int round = 0; round < 200; ++round) {
    size_t mark = line.Bytes().size();
    if (!line.Send("A") || !line.ReadUntil("<PAUSE>", mark)) return false;
    const bool won = line.Bytes().find("blinding flash", mark) != std::string::npos;
    mark = line.Bytes().size();
    if (!line.Send(" ")) return false;
    if (won) return line.ReadUntil("Enter your command, ", mark);
    if (!line.ReadUntil("Enter your choice, Joe", mark)) return false;
  }
  return false;
}

// Starts the visit on the line and plays to the first room; then the caller stops
// reading and types keys whose output is far more than the line and the program
// can hold, and once the program has read them, a few more: the program can read
// those only while its writes stand still (it cannot have sent all the output
// the first keys make, and reads no keys until it has).
bool StartStuckVisit(Visit& v, CallerLine& line, std::vector<std::string> args) {
  PtyOptions options;
  line.Give(options, args);
  v.StartWith(options, args);
  line.Started(v.S());
  if (!ToTheFirstRoom(line)) {
    ADD_FAILURE() << "not in the first room: " << EscapeBytes(line.Bytes());
    return false;
  }
  line.StopReading();
  // About 70 KiB of help and room screens; a line here holds at most about 20 KiB.
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += kBusyKeys;
  for (const std::string_view batch : {std::string_view(keys), kBusyKeys}) {
    if (!line.Send(batch)) return false;
    if (!Eventually([&] { return line.KeysTaken(); }, milliseconds(10000))) {
      ADD_FAILURE() << "the keys typed were not read";
      return false;
    }
  }
  return true;
}

// The door log's last line ends with the message.
void ExpectLogEndsWith(const std::string& log, const std::string& message) {
  const std::string ending = " " + message + "\r\n";
  ASSERT_GE(log.size(), ending.size()) << log;
  EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
}

void ExpectEnding(Visit& v, const std::string& message) {
  ExpectLogEndsWith(v.Fx().ReadFile(v.Fx().Prog("GLMR.LOG")).value_or(""), message);
}

// What the exit chain must have written back after any ending in the first room.
void ExpectWrittenBack(Visit& v) {
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
  v.ExpectVisitRecorded();
}

class StuckVisit : public ::testing::TestWithParam<Via> {};

TEST_P(StuckVisit, OneTerminationSignalEndsItAsACarrierLoss) {
  CallerLine line(GetParam());
  ASSERT_TRUE(line.Ok());
  Visit v(Link::Remote, kStrongPlayer, WalkMansion(), OneGhost());
  ASSERT_TRUE(StartStuckVisit(v, line, {}));
  ASSERT_TRUE(v.S().Signal(SIGTERM));
  // The carrier-loss ending's own wait is 5 s; a second signal is never sent.
  EXPECT_EQ(v.S().WaitExit(milliseconds(5000 + 5000)), 0);
  ExpectEnding(v, "Carrier Dropped, returning to BBS.");
  ExpectWrittenBack(v);
  EXPECT_EQ(line.Bytes().find("Carrier Dropped"), std::string::npos);
}

TEST_P(StuckVisit, ACallerWhoStopsTypingToo) {
  CallerLine line(GetParam());
  ASSERT_TRUE(line.Ok());
  Visit v(Link::Remote, kStrongPlayer, WalkMansion(), OneGhost());
  ASSERT_TRUE(StartStuckVisit(v, line, {"/I4"}));
  // The inactivity limit of 4 s, then the ending's wait of 1 s.
  EXPECT_EQ(v.S().WaitExit(milliseconds(4000 + 1000 + 8000)), 0);
  ExpectEnding(v, "Keyboard Timeout!");
  ExpectWrittenBack(v);
}

INSTANTIATE_TEST_SUITE_P(Links, StuckVisit,
                         ::testing::Values(Via::Pty, Via::Pipe, Via::Socket, Via::Serial),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

// The links with a local keyboard: the sysop takes the player's last minute while
// output is stuck, and the time limit falls due inside the stuck write as it does
// after a minute of /M1 (the probe's tests below let a minute pass on every link).
class StuckVisitLocalKeys : public ::testing::TestWithParam<Via> {};

TEST_P(StuckVisitLocalKeys, TimeLimitWhileTheCallerKeepsTyping) {
  CallerLine line(GetParam());
  ASSERT_TRUE(line.Ok());
  Visit v(Link::Remote, kStrongPlayer, WalkMansion(), OneGhost());
  ASSERT_TRUE(StartStuckVisit(v, line, {"/M1"}));
  ASSERT_TRUE(v.S().Type("\x1b[19~"));  // F8
  bool ended = false;
  for (int i = 0; i < 40 && !ended; ++i) {
    ASSERT_TRUE(line.Send(kBusyKeys));
    ended = v.S().HasExited(milliseconds(250));
  }
  // The time-limit ending's wait is 3 s.
  EXPECT_EQ(v.S().WaitExit(milliseconds(3000 + 5000)), 0);
  ExpectEnding(v, "(*** Time limit exceeded ***)");
  ExpectWrittenBack(v);
  EXPECT_TRUE(v.S().WaitFor("(*** Time limit exceeded ***)")) << v.S().ScreenDump();
  EXPECT_EQ(line.Bytes().find("Time limit"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, StuckVisitLocalKeys, ::testing::Values(Via::Socket, Via::Serial),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

// The door probe on a line: its screens are known bytes, and its clock can be
// moved on (SIGUSR1 with --clock-jump) while it waits.
struct ProbeOnLine {
  ProbeOnLine(CallerLine& line, std::vector<std::string> args) : fx(DOOR_PROBE_BINARY) {
    PtyOptions options;
    line.Give(options, args);
    options.Argv = {fx.Program()};
    for (std::string& a : args) options.Argv.push_back(std::move(a));
    session = std::make_unique<PtySession>(options);
    line.Started(*session);
  }
  std::string Log() { return fx.ReadFile(fx.Prog("GLMR.LOG")).value_or(""); }
  std::string Marker() { return fx.ReadFile(fx.Prog("EXIT.MARK")).value_or(""); }

  HostFixture fx;
  std::unique_ptr<PtySession> session;
};

// The probe's "screen" step, as the caller receives it.
std::string ProbeScreen() {
  std::string bytes = "\x1b[2J\x1b[H";
  for (int row = 1; row <= 23; ++row) {
    std::string line = "Row " + std::to_string(row) + " of screen 0 ";
    while (line.size() < 79) line += char('a' + (line.size() % 26));
    bytes += line + "\r\n";
  }
  return bytes;
}

// About 120 KiB: more than any of the lines buffers (a pseudo-terminal's may hold
// 64 KiB and more).
constexpr int kStuckScreens = 64;

std::string StuckScript(const std::string& after) {
  std::string steps = "--script=l:Ready;key";
  for (int i = 0; i < kStuckScreens; ++i) steps += ";screen";
  return steps + ";" + after;
}

// Reads up to Ready, stops reading, lets the probe write its screens and types
// keys; once the probe has read them, its writes stand still (after the key that
// starts the screens, it reads keys only while it waits for the line).
bool StuckProbe(CallerLine& line, std::string_view keys) {
  if (!line.ReadUntil("Ready\r\n")) return false;
  line.StopReading();
  for (const std::string_view batch : {std::string_view("x"), keys})
    if (!line.Send(batch) || !Eventually([&] { return line.KeysTaken(); }, milliseconds(10000)))
      return false;
  return true;
}

class StuckProbeTest : public ::testing::TestWithParam<Via> {};

TEST_P(StuckProbeTest, KeysTypedMeanwhileKeepTheirOrderAndNoOutputIsLost) {
  CallerLine line(GetParam());
  ASSERT_TRUE(line.Ok());
  ProbeOnLine probe(line, {StuckScript("key;key;key;key;key;exit")});
  ASSERT_TRUE(probe.session->Started());
  ASSERT_TRUE(StuckProbe(line, "ab\x1b[Ac")) << EscapeBytes(line.Bytes());
  line.ResumeReading();
  // A telnet client is sent WILL ECHO and WILL SUPPRESS-GO-AHEAD first.
  std::string expected = GetParam() == Via::Socket ? kTelnetOffers : "";
  expected += "\x1b[2J\x1b[HReady\r\nK120\r\n";
  for (int i = 0; i < kStuckScreens; ++i) expected += ProbeScreen();
  expected += "K97\r\nK98\r\nK0\r\nK72\r\nK99\r\n";
  EXPECT_TRUE(line.ReadUntil("K99\r\n"));
  EXPECT_EQ(probe.session->WaitExit(milliseconds(10000)), 0);
  EXPECT_EQ(line.Bytes(), expected);
  EXPECT_EQ(probe.Log(), "");
  EXPECT_EQ(probe.Marker(), "exit chain ran\r\n");
}

// A limit that falls due while a write is stuck: a minute passes on the probe's
// clock at once.
struct DueCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Message;
  int Seconds;  // the ending's wait
};

const DueCase kDue[] = {
    {"TimeLimitOfOneMinute", {"/M1"}, "(*** Time limit exceeded ***)", 3},
    {"OutputTimeout", {}, "Carrier Dropped, returning to BBS.", 5},
};

TEST_P(StuckProbeTest, LimitsFallDueInsideAStuckWrite) {
  for (const DueCase& c : kDue) {
    SCOPED_TRACE(c.Name);
    CallerLine line(GetParam());
    ASSERT_TRUE(line.Ok());
    std::vector<std::string> args = c.Args;
    args.push_back("--clock-jump=60");
    args.push_back(StuckScript("l:Never"));
    ProbeOnLine probe(line, args);
    ASSERT_TRUE(probe.session->Started());
    ASSERT_TRUE(StuckProbe(line, "y")) << EscapeBytes(line.Bytes());
    // A line may still take a last few bytes just after it looked full, which
    // starts the output timeout afresh; so a minute passes again until the ending
    // has begun. The caller types before each, so the inactivity limit never runs out.
    bool begun = false;
    for (int minute = 0; minute < 5 && !begun; ++minute) {
      ASSERT_TRUE(line.Send("y"));
      ASSERT_TRUE(Eventually([&] { return line.KeysTaken(); }, milliseconds(10000)));
      ASSERT_TRUE(probe.session->Signal(SIGUSR1));
      begun = Eventually([&] { return !probe.Log().empty(); }, milliseconds(500));
    }
    EXPECT_EQ(probe.session->WaitExit(milliseconds(c.Seconds * 1000 + 5000)), 0);
    ExpectLogEndsWith(probe.Log(), c.Message);
    EXPECT_EQ(probe.Marker(), "exit chain ran\r\n");
    EXPECT_EQ(line.Bytes().find("Never"), std::string::npos);
  }
}

// Output still waiting when the program ends normally: the exit chain's last flush
// gives it up after the output timeout, or when the player's time is up, without
// an ending of its own (the record and drop file went back before it). On pipes,
// which fill with less than the output held back until the end.
TEST(StuckAtTheEnd, TheLastFlushGivesUp) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
  } cases[] = {
      {"output timeout", {}},
      {"time limit", {"/M1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CallerLine line(Via::Pipe);
    ASSERT_TRUE(line.Ok());
    std::vector<std::string> args = c.Args;
    args.push_back("--clock-jump=60");
    args.push_back("--script=l:Ready;key;screen;screen;screen;screen;exit");
    ProbeOnLine probe(line, args);
    ASSERT_TRUE(probe.session->Started());
    ASSERT_TRUE(StuckProbe(line, "y")) << EscapeBytes(line.Bytes());
    EXPECT_EQ(probe.Marker(), "exit chain ran\r\n");  // the program's part is done
    bool ended = false;
    for (int minute = 0; minute < 5 && !ended; ++minute) {
      ASSERT_TRUE(probe.session->Signal(SIGUSR1));
      ended = probe.session->HasExited(milliseconds(500));
    }
    EXPECT_EQ(probe.session->WaitExit(milliseconds(5000)), 0);
    EXPECT_EQ(probe.Log(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Links, StuckProbeTest,
                         ::testing::Values(Via::Pty, Via::Pipe, Via::Socket, Via::Serial),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

// A caller who floods keys and reads nothing, with the sysop's console on the
// program's terminal. Once the program holds as many of his keys as it keeps, it
// leaves the rest on the line; the sysop's keys still act at once, and the limits
// run on as if he had stopped typing.

// "?  ?" keeps a visit writing help and room screens; the probe takes any key.
constexpr std::string_view kFloodKeys = "?  ?";

// The caller types (a few keys every 20 ms) until the program has ended or the
// time is up; true when it ended. A sip reads that many bytes each time.
bool FloodUntilExit(PtySession& session, CallerLine& line, milliseconds timeout, size_t sip = 0) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (!line.Flood(kFloodKeys)) return false;
    if (sip > 0) line.Sip(sip);
    if (session.HasExited(milliseconds(20))) return true;
  }
  return false;
}

// Floods until the program has stopped reading the caller's keys: more of them wait
// on the line than it leaves there while it reads (it reads as soon as any come).
bool FloodPastTheBound(CallerLine& line) {
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += kFloodKeys;
  const bool past = Eventually(
      [&] { return line.Flood(burst) && line.KeysWaiting() >= 2048; }, milliseconds(10000));
  if (!past) ADD_FAILURE() << "the program kept reading the caller's keys: " << line.KeysWaiting();
  return past;
}

class FloodingCaller : public ::testing::TestWithParam<Via> {};

// The endings that still come while the caller floods: the sysop's F10 and F8, and
// the inactivity limit, which keys left on the line do not restart.
TEST_P(FloodingCaller, EndingsOfAVisit) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string_view SysopKeys;
    std::string Message;
    int Seconds;  // the ending's wait
  } cases[] = {
      {"F10", {}, "\x1b[21~", "**** Kicked off by Sysop ****!", 1},
      {"F8 takes the last minute", {"/M1"}, "\x1b[19~", "(*** Time limit exceeded ***)", 3},
      {"inactivity limit", {"/I4"}, "", "Keyboard Timeout!", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CallerLine line(GetParam());
    ASSERT_TRUE(line.Ok());
    Visit v(Link::Remote, kStrongPlayer, WalkMansion(), OneGhost());
    ASSERT_TRUE(StartStuckVisit(v, line, c.Args));
    ASSERT_TRUE(FloodPastTheBound(line));
    if (!c.SysopKeys.empty()) {
      ASSERT_TRUE(v.S().Type(c.SysopKeys));
    }
    // The sysop's keys act at once; the inactivity limit runs from the last key read.
    const int limit = c.SysopKeys.empty() ? 4 : 0;
    EXPECT_TRUE(FloodUntilExit(v.S(), line, milliseconds((limit + c.Seconds) * 1000 + 5000)));
    EXPECT_EQ(v.S().WaitExit(milliseconds(1000)), 0);
    ExpectEnding(v, c.Message);
    ExpectWrittenBack(v);
    EXPECT_TRUE(v.S().WaitFor(c.Message)) << v.S().ScreenDump();
    EXPECT_EQ(line.Bytes().find(c.Message), std::string::npos);
  }
}

class FloodedProbe : public ::testing::TestWithParam<Via> {
 protected:
  // The probe on the line, stuck in its writes with the caller flooding past the bound.
  bool StartFloodedProbe(std::vector<std::string> args) {
    EXPECT_TRUE(line.Ok());
    if (!line.Ok()) return false;
    probe = std::make_unique<ProbeOnLine>(line, std::move(args));
    EXPECT_TRUE(probe->session->Started());
    if (!probe->session->Started()) return false;
    if (!StuckProbe(line, "y")) {
      ADD_FAILURE() << "the probe's writes did not stand still: " << EscapeBytes(line.Bytes());
      return false;
    }
    return FloodPastTheBound(line);
  }

  // The probe's door log ends with the message, and its exit chain ran.
  void ExpectProbeEnding(const std::string& message) {
    ExpectLogEndsWith(probe->Log(), message);
    EXPECT_EQ(probe->Marker(), "exit chain ran\r\n");
  }

  CallerLine line{GetParam()};
  std::unique_ptr<ProbeOnLine> probe;
};

// F7 and F8 change the player's time inside the stuck write: the probe shows the
// minutes once the caller reads again.
TEST_P(FloodedProbe, F7AndF8ActInsideTheStuckWrite) {
  ASSERT_TRUE(StartFloodedProbe({"--minutes=5", StuckScript("minutes;exit")}));
  ASSERT_TRUE(probe->session->Type("\x1b[18~\x1b[18~\x1b[19~"));  // F7, F7, F8
  EXPECT_TRUE(Eventually(
      [&] { return line.Flood(kFloodKeys) && !probe->session->InputPending(); },
      milliseconds(5000)));
  line.ResumeReading();
  ASSERT_TRUE(line.ReadUntil("\r\nM"));
  EXPECT_TRUE(line.ReadUntil("\r\nM6\r\n"));
  EXPECT_EQ(probe->session->WaitExit(milliseconds(10000)), 0);
  EXPECT_EQ(probe->Log(), "");
  EXPECT_EQ(probe->Marker(), "exit chain ran\r\n");
}

// A caller who takes nothing is gone after the output timeout, a minute on the
// probe's clock, however he types meanwhile.
TEST_P(FloodedProbe, OutputTimeout) {
  ASSERT_TRUE(StartFloodedProbe({"--clock-jump=60", StuckScript("l:Never")}));
  // As above, a line may take a last few bytes just after it looked full.
  bool begun = false;
  for (int minute = 0; minute < 5 && !begun; ++minute) {
    ASSERT_TRUE(probe->session->Signal(SIGUSR1));
    begun = Eventually([&] { return !line.Flood(kFloodKeys) || !probe->Log().empty(); },
                       milliseconds(500));
  }
  EXPECT_TRUE(FloodUntilExit(*probe->session, line, milliseconds(5000 + 5000)));
  EXPECT_EQ(probe->session->WaitExit(milliseconds(1000)), 0);
  ExpectProbeEnding("Carrier Dropped, returning to BBS.");
  EXPECT_EQ(line.Bytes().find("Never"), std::string::npos);
}

// A line that takes bytes, even many, restarts the output timeout but not the
// inactivity limit: a program that writes and writes without taking his keys (the
// probe's endless screens) is ended by it all the same.
TEST_P(FloodedProbe, InactivityLimitWhileTheLineTakesBytes) {
  ASSERT_TRUE(StartFloodedProbe({"/I4", "--script=l:Ready;key;flood"}));
  const size_t before = line.Bytes().size();
  // The limit of 4 s, the ending's wait of 1 s.
  EXPECT_TRUE(FloodUntilExit(*probe->session, line, milliseconds(4000 + 1000 + 5000), 1024));
  EXPECT_EQ(probe->session->WaitExit(milliseconds(1000)), 0);
  // More than any of the lines holds: the line took bytes all along.
  EXPECT_GT(line.Bytes().size(), before + 128 * 1024);
  ExpectProbeEnding("Keyboard Timeout!");
}

INSTANTIATE_TEST_SUITE_P(Links, FloodingCaller, ::testing::Values(Via::Socket, Via::Serial),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });
INSTANTIATE_TEST_SUITE_P(Links, FloodedProbe, ::testing::Values(Via::Socket, Via::Serial),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

}  // namespace
