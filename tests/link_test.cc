// The caller's links end to end: the door probe on standard input/output under a
// pseudo-terminal, on a pseudo-terminal named as its serial device, and on an
// inherited socket; keys, output bytes, carrier loss, signals and the limits.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "door/door.h"
#include "door/files/dos.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/screen/io.h"
#include "door/session/session.h"
#include "tests/support/caller_end.h"
#include "tests/support/connection.h"
#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/standing_clock.h"
#include "tests/support/tcp_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kWait{10000};

// What a telnet client gets first: WILL ECHO, WILL SUPPRESS-GO-AHEAD.

enum class Via { Stdio, Serial, Socket };

const char* ViaName(Via via) {
  switch (via) {
    case Via::Stdio: return "Stdio";
    case Via::Serial: return "Serial";
    case Via::Socket: return "Socket";
  }
  return "?";
}
void PrintTo(Via via, std::ostream* os) { *os << ViaName(via); }

// The probe in a temporary program directory, reached through one of the links.
// For the serial and socket links the probe's own pseudo-terminal is the local
// screen and keyboard; on standard input/output it is the caller.
class ProbeRun {
 public:
  // stderrFd, when not -1, is the probe's standard error.
  ProbeRun(Via via, std::vector<std::string> args, int stderrFd = -1)
      : via_(via), fixture_(DOOR_PROBE_BINARY) {
    PtyOptions options;
    options.Argv = {fixture_.Program()};
    options.StderrFd = stderrFd;
    if (via == Via::Serial) {
      int master = -1, slave = -1;
      char name[256] = {};
      if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
      fcntl(master, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      serial_slave_ = slave;
      options.Argv.push_back(std::string("/D") + name);
      caller_ = std::make_unique<CallerEnd>(master, slave);
    } else if (via == Via::Socket) {
      int door = -1, caller = -1;
      if (!SocketPairConnection(door, caller)) return;
      options.InheritFds = {{door, 3}};
      options.Argv.push_back("/H3");
      child_end_ = door;
      caller_ = std::make_unique<CallerEnd>(caller);
    }
    for (std::string& a : args) options.Argv.push_back(std::move(a));
    pty_ = std::make_unique<PtySession>(options);
    if (child_end_ >= 0) close(child_end_);
  }

  bool Started() const { return pty_ && pty_->Started(); }
  bool HasLocalScreen() const { return via_ != Via::Stdio; }
  PtySession& Terminal() { return *pty_; }
  int SerialSlave() const { return serial_slave_; }

  bool Send(std::string_view bytes) { return caller_ ? caller_->Send(bytes) : pty_->Type(bytes); }
  bool WaitForCaller(std::string_view text, milliseconds timeout = kWait) {
    return caller_ ? caller_->WaitForBytes(text, timeout) : pty_->WaitForBytes(text, timeout);
  }
  std::string CallerBytes() { return caller_ ? caller_->Bytes() : pty_->Bytes(); }
  void HangUp() {
    if (caller_) {
      caller_->HangUp();
      serial_slave_ = -1;
    } else {
      pty_->Hangup();
    }
  }

  std::string Log() { return fixture_.ReadFile(fixture_.Prog("GLMR.LOG")).value_or(""); }
  std::string Marker() { return fixture_.ReadFile(fixture_.Prog("EXIT.MARK")).value_or(""); }

  // Waits until the door log holds text (the ending has begun).
  bool WaitForLog(std::string_view text, milliseconds timeout = kWait) {
    const auto deadline = Clock::now() + timeout;
    while (Log().find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      // The log has no event to wait on; a poll of the file every few milliseconds.
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }

 private:
  Via via_;
  HostFixture fixture_;
  std::unique_ptr<CallerEnd> caller_;
  std::unique_ptr<PtySession> pty_;
  int serial_slave_ = -1;
  int child_end_ = -1;
};

std::string Script(const std::string& steps) { return "--script=" + steps; }

// The door log holds exactly this ending, in the log's format.
void ExpectLogLine(const std::string& log, const std::string& message) {
  const std::regex line("> [0-9]{2}-[A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Door Probe Node 1 "
                        "Probe user ([^\r]*)\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(log, m, line)) << "log: " << log;
  EXPECT_EQ(m[1].str(), message);
}

// The message stands alone on its row in white on black, an empty row each side.
void ExpectLocalMessage(PtySession& terminal, const std::string& message) {
  ASSERT_TRUE(terminal.WaitFor(message)) << terminal.ScreenDump();
  const VtermScreen& screen = terminal.Screen();
  int row = 0;
  for (int r = 1; r <= screen.RowCount(); ++r)
    if (screen.Row(r) == message) row = r;
  ASSERT_GT(row, 1) << terminal.ScreenDump();
  EXPECT_EQ(screen.Row(row - 1), "");
  EXPECT_EQ(screen.Row(row + 1), "");
  const ScreenCell cell = screen.Cell(row, 1);
  EXPECT_EQ(cell.Foreground, 15);
  EXPECT_EQ(cell.Background, 0);
}

class LinkTest : public ::testing::TestWithParam<Via> {};

TEST_P(LinkTest, KeysAndPromptRoundTripExactBytes) {
  ProbeRun run(GetParam(), {Script("l:Ready;key;key;key;key;prompt:N:YN;prompt:N:YN;exit")});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller("Ready\r\n"));
  ASSERT_TRUE(run.Send("q"));
  ASSERT_TRUE(run.WaitForCaller("K113\r\n"));
  ASSERT_TRUE(run.Send("\x1b[A"));
  ASSERT_TRUE(run.WaitForCaller("K72\r\n"));
  ASSERT_TRUE(run.Send("\x1b"));  // a lone ESC: the Esc key once the short wait is over
  ASSERT_TRUE(run.WaitForCaller("K27\r\n"));
  // The arrow and the refused letter never answer the prompt; CR LF is one Enter.
  ASSERT_TRUE(run.Send("\x1bOBxy"));
  ASSERT_TRUE(run.WaitForCaller("PY\r\n"));
  ASSERT_TRUE(run.Send("\r\n"));
  EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  // The caller's end may still be reading what the door sent just before it ended.
  // A telnet client is sent the offers first.
  const std::string all = std::string(GetParam() == Via::Socket ? kTelnetOffers : "") + "\x1b[2J\x1b[HReady\r\nK113\r\nK0\r\nK72\r\nK27\r\n?\r\nPY\r\n?\r\nPN\r\n";
  EXPECT_TRUE(run.WaitForCaller(all));
  EXPECT_EQ(run.CallerBytes(), all);
  EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
  EXPECT_EQ(run.Log(), "");
}

// How an ending is brought about.
enum class Trigger { None, HangUp, Sighup, LocalF10, LocalF8, ClockMoves };

struct EndingCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Steps;
  std::string Ready;  // what the caller sees before the trigger
  Trigger Cause;
  std::string Message;
  int WaitSeconds;  // the ending's wait
  int LimitMs = 0;  // for ClockMoves: how far the kit's clock moves to bring the ending
};

const EndingCase kEndings[] = {
    {"HangUpDuringKeyWait", {}, "l:Ready;key", "Ready\r\n", Trigger::HangUp, "Aborted Port!", 3},
    {"HangUpWhileWriting", {}, "flood", "screen 2", Trigger::HangUp,
     "Carrier Dropped, returning to BBS.", 5},
    {"SighupDuringKeyWait", {}, "l:Ready;key", "Ready\r\n", Trigger::Sighup, "Aborted Port!", 3},
    {"SighupWhileWriting", {}, "flood", "screen 2", Trigger::Sighup,
     "Carrier Dropped, returning to BBS.", 5},
    {"Inactivity", {"/I2"}, "l:Ready;key", "Ready\r\n", Trigger::ClockMoves, "Keyboard Timeout!", 1,
     2000},
    {"TimeLimit", {"--minutes=0"}, "l:Ready;key", "\x1b[H", Trigger::None,
     "(*** Time limit exceeded ***)", 3},
    {"SysopKicksOff", {}, "l:Ready;key", "Ready\r\n", Trigger::LocalF10,
     "**** Kicked off by Sysop ****!", 1},
    {"SysopTakesTheLastMinute", {"--minutes=1"}, "l:Ready;key", "Ready\r\n", Trigger::LocalF8,
     "(*** Time limit exceeded ***)", 3},
};

// The ending has begun (its log line is there) and waits on the kit's clock, which
// the probe keeps standing: it waits while the clock stands and while it is one
// millisecond short of the wait, and ends when the clock reaches it.
void ExpectEndingWaitsOnTheKitsClock(ProbeRun& run, const std::string& message, int seconds) {
  ASSERT_TRUE(run.WaitForLog(message)) << run.Log();
  PtySession& probe = run.Terminal();
  ASSERT_TRUE(WaitUntilSleepingInPoll(probe.Pid(), kWait)) << "the ending never waited";
  EXPECT_FALSE(probe.HasExited(milliseconds(300))) << "ended with the clock standing";
  ASSERT_TRUE(MoveProbeClock(probe.Pid(), seconds * 1000 - 1));
  EXPECT_FALSE(probe.HasExited(milliseconds(300))) << "ended before its " << seconds << " s";
  ASSERT_TRUE(MoveProbeClock(probe.Pid(), 1));
  EXPECT_EQ(probe.WaitExit(kWait), 0);
}

struct EndingParam {
  Via Link;
  const EndingCase* Case;
};

std::vector<EndingParam> EndingParams() {
  std::vector<EndingParam> params;
  for (Via via : {Via::Stdio, Via::Serial, Via::Socket}) {
    for (const EndingCase& c : kEndings) {
      const bool localKeys = c.Cause == Trigger::LocalF10 || c.Cause == Trigger::LocalF8;
      if (localKeys && via == Via::Stdio) continue;  // no local keyboard then
      params.push_back({via, &c});
    }
  }
  return params;
}

void PrintTo(const EndingParam& p, std::ostream* os) { *os << ViaName(p.Link) << " " << p.Case->Name; }

class EndingTest : public ::testing::TestWithParam<EndingParam> {};

TEST_P(EndingTest, MessageLogWaitAndExitChain) {
  const EndingCase& c = *GetParam().Case;
  std::vector<std::string> args = c.Args;
  args.push_back("--standing-clock");
  args.push_back(Script(c.Steps));
  ProbeRun run(GetParam().Link, args);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller(c.Ready)) << run.CallerBytes();
  // A trigger meant for the key wait comes once the probe sleeps in it, not while the
  // text before it is still being flushed (which is the ending of a write).
  if (c.Steps.ends_with(";key")) {
    ASSERT_TRUE(WaitUntilSleepingInPoll(run.Terminal().Pid(), kWait)) << "no key wait";
  }
  switch (c.Cause) {
    case Trigger::None: break;
    case Trigger::HangUp: run.HangUp(); break;
    case Trigger::Sighup: ASSERT_TRUE(run.Terminal().Signal(SIGHUP)); break;
    case Trigger::LocalF10: ASSERT_TRUE(run.Terminal().Type("\x1b[21~")); break;
    case Trigger::LocalF8: ASSERT_TRUE(run.Terminal().Type("\x1b[19~")); break;
    case Trigger::ClockMoves: ASSERT_TRUE(MoveProbeClock(run.Terminal().Pid(), c.LimitMs)); break;
  }
  ExpectEndingWaitsOnTheKitsClock(run, c.Message, c.WaitSeconds);
  ExpectLogLine(run.Log(), c.Message);
  EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
  if (run.HasLocalScreen()) ExpectLocalMessage(run.Terminal(), c.Message);
  // The caller never sees the message.
  EXPECT_EQ(run.CallerBytes().find(c.Message), std::string::npos);
}

std::string EndingName(const ::testing::TestParamInfo<EndingParam>& info) {
  return std::string(ViaName(info.param.Link)) + info.param.Case->Name;
}

INSTANTIATE_TEST_SUITE_P(Links, EndingTest, ::testing::ValuesIn(EndingParams()), EndingName);

// A signal that cuts short a write to a local terminal nobody reads for the moment:
// what was not written still comes before the ending's message, which then stands on
// its own row as on every other ending. The first signal ends a write that had
// written part of its bytes; where the next write blocks at once, a second signal
// cuts that one with nothing written.
TEST(LocalScreen, SignalsDuringABlockedWriteKeepTheMessageOnItsOwnRow) {
  for (const Via link : {Via::Serial, Via::Socket}) {
    SCOPED_TRACE(ViaName(link));
    ProbeRun run(link, {"--standing-clock", Script("flood")});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForCaller("screen 2"));
    const pid_t probe = run.Terminal().Pid();
    run.Terminal().PauseReading();
    // Between writes to the console the probe also waits for room on the caller's line.
    ASSERT_TRUE(WaitUntilSleepingInWrite(probe, kWait)) << "the screen never filled";
    ASSERT_TRUE(run.Terminal().Signal(SIGHUP));
    const SleepingIn next = WaitUntilSleepingInWriteOrPoll(probe, kWait);
    ASSERT_NE(next, SleepingIn::Neither);
    if (next == SleepingIn::Write) {
      ASSERT_TRUE(run.Terminal().Signal(SIGTERM));
    }
    run.Terminal().ResumeReading();
    ExpectLocalMessage(run.Terminal(), "Carrier Dropped, returning to BBS.");
    // The clock stands: one more signal ends the ending's wait where one still waits.
    run.Terminal().Signal(SIGTERM);
    EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  }
}

// The kit's clock stands: only the signal can end the ending's wait.
TEST_P(LinkTest, TerminationSignalCutsTheEndingWaitShort) {
  ProbeRun run(GetParam(), {"--standing-clock", Script("flood")});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller("screen 2"));
  run.HangUp();
  ASSERT_TRUE(run.WaitForLog("Carrier Dropped"));
  ASSERT_TRUE(WaitUntilSleepingInPoll(run.Terminal().Pid(), kWait)) << "the ending never waited";
  ASSERT_TRUE(run.Terminal().Signal(SIGTERM));
  EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
}

TEST_P(LinkTest, SigtermDuringAKeyWaitIsACarrierLoss) {
  ProbeRun run(GetParam(), {Script("l:Ready;key;l:Again;key")});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller("Ready\r\n"));
  ASSERT_TRUE(WaitUntilSleepingInPoll(run.Terminal().Pid(), kWait)) << "no key wait";
  ASSERT_TRUE(run.Terminal().Signal(SIGTERM));
  EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  ExpectLogLine(run.Log(), "Aborted Port!");
  EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::Values(Via::Stdio, Via::Serial, Via::Socket),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

TEST(Limits, NoneInALocalRunOrWhileInactive) {
  const struct {
    const char* Name;
    Via Link;
    std::vector<std::string> Args;
    std::string Steps;
  } cases[] = {
      {"local run: no inactivity limit", Via::Stdio, {"--local", "/I1"}, "l:Hello;key;exit"},
      {"inactive: neither limit", Via::Socket, {"--minutes=0", "/I1"}, "inactive;l:Hello;key;exit"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Args;
    args.push_back("--standing-clock");
    args.push_back(Script(c.Steps));
    ProbeRun run(c.Link, args);
    ASSERT_TRUE(run.Started());
    PtySession& local = run.Terminal();
    ASSERT_TRUE(local.WaitFor("Hello")) << c.Name;
    // With the kit's clock an hour past both limits, the door still waits for its key.
    ASSERT_TRUE(WaitUntilSleepingInPoll(local.Pid(), kWait)) << c.Name;
    ASSERT_TRUE(MoveProbeClock(local.Pid(), 3600 * 1000));
    EXPECT_FALSE(local.WaitFor(
        [](const VtermScreen& s) { return s.Contains("Timeout") || s.Contains("Time limit"); },
        milliseconds(500)))
        << c.Name;
    ASSERT_TRUE(local.Type("k"));
    ASSERT_TRUE(local.WaitFor("K107")) << c.Name << local.ScreenDump();
    EXPECT_EQ(local.WaitExit(kWait), 0);
    EXPECT_EQ(run.Log(), "") << c.Name;
    if (c.Link == Via::Socket) {
      EXPECT_EQ(run.CallerBytes().find("Hello"), std::string::npos);  // the local screen only
    }
  }
}

TEST(LinkOpen, MissingSerialDeviceEndsWithItsErrorNumber) {
  ProbeRun run(Via::Stdio, {"/D/nonexistent/ttyS9", "--standing-clock", Script("l:Never")});
  ASSERT_TRUE(run.Started());
  ExpectEndingWaitsOnTheKitsClock(run, "Failed to open port : 2", 3);
  ExpectLogLine(run.Log(),
                "Failed to open port : 2 (serial device /nonexistent/ttyS9: No such file or directory)");
  EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
  ExpectLocalMessage(run.Terminal(), "Failed to open port : 2");
  EXPECT_EQ(run.Terminal().Bytes().find("Never"), std::string::npos);
}

TEST(LinkOpen, ClosedSocketHandleEndsWithAccessError) {
  ProbeRun run(Via::Stdio, {"/H9", Script("l:Never")});
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(run.Terminal().WaitExit(milliseconds(12000)), 0);
  ExpectLogLine(run.Log(), "Failed to open port : 6 (socket handle 9: Bad file descriptor)");
}

TEST(LinkOpen, EndingBeforeTheConnectionShowsLocallyOnlyWithoutACaller) {
  const struct {
    const char* Com;
    bool Shown;  // on the terminal: the local screen, or the caller's line
  } cases[] = {
      {"--com=0", true},   // a local run: the terminal is the sysop's
      {"--com=1", false},  // the caller will be on this terminal
  };
  for (const auto& c : cases) {
    ProbeRun run(Via::Stdio, {c.Com, "--early-fatal=No drop file here", Script("l:Never")});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
    ExpectLogLine(run.Log(), "No drop file here");
    EXPECT_EQ(run.Marker(), "exit chain ran\r\n");
    EXPECT_EQ(run.Terminal().Bytes().find("No drop file here") != std::string::npos, c.Shown)
        << c.Com << ": " << run.Terminal().Bytes();
    EXPECT_EQ(run.Terminal().Bytes().find("Never"), std::string::npos);
  }
}

TEST(SerialLink, RawModeAtTheSpeedAndRestoredAtTheEnd) {
  const struct {
    const char* Name;
    const char* Steps;  // a key from the caller ends the run
  } cases[] = {
      {"normal end", "l:Ready;key;exit"},
      {"forced ending", "l:Ready;key;fatal:0:Gone"},
  };
  for (const auto& c : cases) {
    ProbeRun run(Via::Serial, {"--speed=19200", Script(c.Steps)});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForCaller("Ready\r\n"));
    termios during{};
    ASSERT_EQ(tcgetattr(run.SerialSlave(), &during), 0);
    EXPECT_EQ(cfgetospeed(&during), speed_t(B19200));
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & ICRNL, 0u);
    ASSERT_TRUE(run.Send("x"));
    EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(run.SerialSlave(), &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u) << c.Name;
    EXPECT_NE(after.c_lflag & ICANON, 0u) << c.Name;
    EXPECT_NE(after.c_oflag & OPOST, 0u) << c.Name;
  }
}

TEST(SerialLink, LocalKeysReachTheProgramAndSysopKeysDoNot) {
  ProbeRun run(Via::Serial, {Script("l:Ready;key;key;exit")});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller("Ready\r\n"));
  ASSERT_TRUE(run.Terminal().WaitFor("Ready"));
  // F1 and F7 are the sysop's; the letter is a key like the caller's.
  ASSERT_TRUE(run.Terminal().Type("\x1bOP"));
  ASSERT_TRUE(run.Terminal().Type("\x1b[18~"));
  ASSERT_TRUE(run.Terminal().Type("z"));
  ASSERT_TRUE(run.WaitForCaller("K122\r\n"));
  ASSERT_TRUE(run.Send("\x1b[21~"));  // the caller's F10 is an ordinary key
  EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  EXPECT_TRUE(run.WaitForCaller("\x1b[2J\x1b[HReady\r\nK122\r\nK0\r\n"));
  EXPECT_EQ(run.CallerBytes(), "\x1b[2J\x1b[HReady\r\nK122\r\nK0\r\n");
  EXPECT_TRUE(run.Terminal().WaitFor("K122"));
  EXPECT_EQ(run.Log(), "");
}

struct SocketCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Steps;
  std::string Keys;      // sent by the caller after "Ready"
  std::string Expected;  // what the caller receives after "Ready\r\n"
};


const SocketCase kSocketCases[] = {
    // The client's WILL ECHO is refused.
    {"TelnetCommandsRemoved", {}, "l:Ready;key;key;exit",
     std::string("\xff\xfb\x01\xff\xfa\x18\x00x\xff\xf0y\xff\xff", 13), "\xff\xfe\x01K121\r\nK255\r\n"},
    {"TelnetIacDoubled", {}, "l:Ready;w:A\xff" "B;exit", "", "A\xff\xff" "B"},
    {"RawSocketKeepsIac", {"/RAW"}, "l:Ready;key;w:A\xff" "B;exit", "\xff", "K255\r\nA\xff" "B"},
    {"Utf8Caller", {"/UTF8"}, "l:Ready;key;w:\xc4\x82;exit", "\xc3\xa9", "K130\r\n\xe2\x94\x80\xc3\xa9"},
    {"TelnetCrNulIsOneEnter", {}, "l:Ready;key;key;exit", std::string("\r\0q", 3), "K13\r\nK113\r\n"},
};

void PrintTo(const SocketCase& c, std::ostream* os) { *os << c.Name; }

class SocketBytesTest : public ::testing::TestWithParam<SocketCase> {};

TEST_P(SocketBytesTest, ExactBytes) {
  const SocketCase& c = GetParam();
  std::vector<std::string> args = c.Args;
  args.push_back(Script(c.Steps));
  ProbeRun run(Via::Socket, args);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForCaller("Ready\r\n"));
  if (!c.Keys.empty()) {
    ASSERT_TRUE(run.Send(c.Keys));
  }
  EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  const bool telnet = std::find(c.Args.begin(), c.Args.end(), "/RAW") == c.Args.end();
  const std::string all = (telnet ? kTelnetOffers : "") + "\x1b[2J\x1b[HReady\r\n" + c.Expected;
  EXPECT_TRUE(run.WaitForCaller(all));
  EXPECT_EQ(EscapeBytes(run.CallerBytes()), EscapeBytes(all));
}

INSTANTIATE_TEST_SUITE_P(Socket, SocketBytesTest, ::testing::ValuesIn(kSocketCases),
                         [](const ::testing::TestParamInfo<SocketCase>& info) { return info.param.Name; });

TEST(StdioLink, StandardErrorReachingTheCallerIsKnown) {
  const struct {
    Via Link;
    bool StderrToFile;
    const char* Expected;
  } cases[] = {
      {Via::Stdio, false, "E1"},   // on the caller's pseudo-terminal
      {Via::Stdio, true, "E0"},    // sent to a file
      {Via::Socket, false, "E0"},  // the local terminal, not the caller's socket
  };
  for (const auto& c : cases) {
    HostFixture files("");
    int fd = -1;
    if (c.StderrToFile) {
      fd = open((files.Root() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
    }
    ProbeRun run(c.Link, {Script("stderr;exit")}, fd);
    if (fd >= 0) close(fd);
    ASSERT_TRUE(run.Started());
    EXPECT_TRUE(run.WaitForCaller(std::string(c.Expected) + "\r\n")) << ViaName(c.Link) << run.CallerBytes();
    EXPECT_EQ(run.Terminal().WaitExit(kWait), 0);
  }
}

TEST(LocalRun, LocalTerminalIsRawAndEchoesNothing) {
  HostFixture fx(DOOR_PROBE_BINARY);
  PtySession session({fx.Program(), "--local", Script("l:Ready;key;key;lkey;lkey;exit")});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForBytes("Ready\r\n"));
  ASSERT_TRUE(session.Type("a"));
  ASSERT_TRUE(session.WaitForBytes("K97\r\n"));
  ASSERT_TRUE(session.Type("\x1b"));  // a lone ESC: taken after the short wait
  ASSERT_TRUE(session.WaitForBytes("K27\r\n"));
  ASSERT_TRUE(session.Type("\x1b[D"));
  EXPECT_EQ(session.WaitExit(kWait), 0);
  EXPECT_EQ(session.Bytes(), "\x1b[2J\x1b[HReady\r\nK97\r\nK27\r\nL0\r\nL75\r\n");
  EXPECT_EQ(fx.ReadFile(fx.Prog("EXIT.MARK")).value_or(""), "exit chain ran\r\n");
}

TEST(LocalRun, Utf8TerminalGetsGlyphsAndTypesCp437) {
  HostFixture fx(DOOR_PROBE_BINARY);
  PtyOptions options;
  options.Argv = {fx.Program(), "--local", Script("w:\xc4\x01;key;exit")};
  options.Locale = "C.UTF-8";
  PtySession session(options);
  ASSERT_TRUE(session.Started());
  // The box line and the smiling face (a control byte the screen does not interpret).
  ASSERT_TRUE(session.WaitForBytes("\xe2\x94\x80\xe2\x98\xba"));
  ASSERT_TRUE(session.Type("\xc3\xa9"));
  EXPECT_EQ(session.WaitExit(kWait), 0);
  EXPECT_NE(session.Bytes().find("K130"), std::string::npos) << session.Bytes();
}

// Output to the caller is gathered and sent in one write per flush.
TEST(RemoteOutput, OneWritePerScreen) {
  OutputPorts& ports = OutputPortsInUse();
  const OutputPorts saved = ports;
  ports.HasTerminal = [] { return false; };
  auto owned = std::make_unique<FakeLink>();
  FakeLink* fake = owned.get();
  UseCallerLink(std::move(owned));
  DoorSetLocal(false);
  const std::string line = "A line of a screen, written as a visit writes it.";
  std::string expected;
  for (int row = 0; row < 24; ++row) {
    DoorWriteLn(line);
    expected += line + "\r\n";
  }
  EXPECT_EQ(fake->WriteCalls, 0);
  DoorFlush();
  EXPECT_EQ(fake->WriteCalls, 1);
  EXPECT_EQ(fake->Sent, expected);
  DoorFlush();  // nothing new: no write
  EXPECT_EQ(fake->WriteCalls, 1);
  UseCallerLink(nullptr);
  ports = saved;
}

// Once a termination signal has said the caller is gone, what is still buffered for
// the caller stays unsent: neither the flush before a wait nor the exit chain writes it.
TEST(RemoteOutput, NothingSentAfterATerminationSignal) {
  const struct {
    const char* Name;
    int Signal;
    bool AtExit;
  } cases[] = {
      {"SIGHUP, then the flush before a key wait", SIGHUP, false},
      {"SIGTERM, then the exit chain", SIGTERM, true},
      {"SIGINT, then the exit chain", SIGINT, true},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          InstallSignalHandling();
          auto owned = std::make_unique<FakeLink>();
          FakeLink* fake = owned.get();
          UseCallerLink(std::move(owned));
          DoorSetLocal(false);
          RemoteSend("text");
          raise(c.Signal);
          int error = 0;
          if (c.AtExit) {
            LinkShutdown();
          } else if (FlushRemote(error) != FlushResult::Gone) {
            std::exit(2);
          }
          std::exit(fake->Sent.empty() && CallerGone() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.Name;
  }
}

// Serial device errors, which a pseudo-terminal cannot produce, through the fake link
// in a child process: the ending's message in the log, its wait and exit status 0.
struct DeviceErrorCase {
  const char* Name;
  bool OnRead;
  const char* Message;
  int Seconds;
};

void PrintTo(const DeviceErrorCase& c, std::ostream* os) { *os << c.Name; }

class DeviceErrorTest : public ::testing::TestWithParam<DeviceErrorCase> {};

TEST_P(DeviceErrorTest, EndsWithItsMessage) {
  const DeviceErrorCase& c = GetParam();
  HostFixture files("");
  const std::string log = files.Root() + "/GLMR.LOG";
  EXPECT_EXIT(
      EndOnAStandingClock(c.Seconds, [&] {
        OutputPortsInUse().HasTerminal = [] { return false; };
        int input[2];
        if (pipe(input) != 0 || write(input[1], "x", 1) != 1) std::abort();
        auto fake = std::make_unique<FakeLink>();
        fake->PollFd = input[0];
        (c.OnRead ? fake->ReadError : fake->WriteError) = 5;
        UseCallerLink(std::move(fake));
        DoorSetLocal(false);
        DoorLogFile = log;
        DoorWrite("text");
        if (c.OnRead) {
          DoorReadKey();
        } else {
          DoorFlush();
        }
        std::exit(99);
      }),
      ::testing::ExitedWithCode(0), "");
  const std::string written = files.ReadFile(log).value_or("");
  const std::string ending = std::string(" ") + c.Message + "\r\n";
  ASSERT_GE(written.size(), ending.size()) << written;
  EXPECT_EQ(written.substr(written.size() - ending.size()), ending);
}

const DeviceErrorCase kDeviceErrors[] = {
    {"WhileSending", false, "Failed To PutChar!", 3},
    {"WhileWaiting", true, "**** Async Error :5", 5},
};

INSTANTIATE_TEST_SUITE_P(FakeSerial, DeviceErrorTest, ::testing::ValuesIn(kDeviceErrors),
                         [](const ::testing::TestParamInfo<DeviceErrorCase>& info) { return info.param.Name; });

// The ending's wait runs on the kit's clock, not the system's: a wait of two minutes
// ends the moment that clock reaches them, and not a millisecond before.
TEST(EndingWait, LastsItsSecondsOnTheKitsClock) {
  EXPECT_EXIT(EndOnAStandingClock(120,
                                  [] {
                                    OutputPortsInUse().HasTerminal = [] { return false; };
                                    DoorFatal("Going", 120);
                                  }),
              ::testing::ExitedWithCode(0), "");
}

// A termination signal that comes while an ending's message is being shown cuts the
// ending's wait short as one during the wait does; the exit chain still runs.
TEST(EndingWait, SignalDuringTheMessageCutsTheWaitShort) {
  EXPECT_EXIT(
      {
        // The kit's clock stands: only the signal can end the wait.
        MonotonicClock = [] { return int64_t(1000000); };
        OutputPortsInUse().HasTerminal = [] { return true; };
        OutputPortsInUse().Terminal = [](std::string_view) { raise(SIGTERM); };
        ExitProcedure = [] { std::_Exit(42); };
        DoorFatal("Going", 60);
      },
      ::testing::ExitedWithCode(42), "");
}

// A hang-up that has happened before a key wait is found before it: the carrier-loss
// ending of a write or key wait, not the one of a loss while waiting. The clock stands
// still, so the line was looked at a moment ago, just before the hang-up.
struct HangUpCase {
  const char* Name;
  bool Tcp;  // a loopback TCP connection (a hang-up is a half close) or a socket pair
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.Name; }

class HangUpBeforeWaitTest : public ::testing::TestWithParam<HangUpCase> {};

// The door's end and the caller's end of a connection; false when none could be made.
bool Connection(bool tcp, int& door, int& caller) {
  return tcp ? LoopbackTcpPair(door, caller) : SocketPairConnection(door, caller);
}

TEST_P(HangUpBeforeWaitTest, IsACarrierDrop) {
  const HangUpCase& c = GetParam();
  HostFixture files("");
  const std::string log = files.Root() + "/GLMR.LOG";
  EXPECT_EXIT(
      EndOnAStandingClock(5, [&] {
        OutputPortsInUse().HasTerminal = [] { return false; };
        int door = -1;
        int caller = -1;
        if (!Connection(c.Tcp, door, caller)) std::exit(2);
        LinkChoice = LinkKind::Socket;
        SocketHandle = door;
        ComPort = 1;
        DoorLogFile = log;
        DoorConnect();
        DoorWrite("x");
        DoorFlush();
        // The caller reads all it was sent, so its close is a plain one, not a reset.
        std::string received;
        char buf[64];
        while (received.find('x') == std::string::npos) {
          const ssize_t n = read(caller, buf, sizeof buf);
          if (n <= 0) std::exit(4);
          received.append(buf, size_t(n));
        }
        close(caller);
        DoorReadKey();
        std::exit(3);
      }),
      ::testing::ExitedWithCode(0), "");
  const std::string written = files.ReadFile(log).value_or("");
  const std::string ending = " Carrier Dropped, returning to BBS.\r\n";
  ASSERT_GE(written.size(), ending.size()) << written;
  EXPECT_EQ(written.substr(written.size() - ending.size()), ending);
}

const HangUpCase kHangUps[] = {{"SocketPair", false}, {"Tcp", true}};

INSTANTIATE_TEST_SUITE_P(Links, HangUpBeforeWaitTest, ::testing::ValuesIn(kHangUps),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return info.param.Name; });

// The time limit in a local run whose clock reads near zero, as on a machine just
// started: it runs out minutes x 60 s after the door connected, also when that moment
// lies before the clock's zero, and never counts as no limit.
struct TimeLimitCase {
  const char* Name;
  int32_t Minutes;
  int64_t LastQuietMs;  // the latest write, after connecting, that is still in time; -1: none
  int64_t EndsAtMs;     // the first write, after connecting, that takes the ending
};

void PrintTo(const TimeLimitCase& c, std::ostream* os) { *os << c.Name; }

class TimeLimitTest : public ::testing::TestWithParam<TimeLimitCase> {};

TEST_P(TimeLimitTest, RunsOutMinutesAfterConnectingWhateverTheClock) {
  const TimeLimitCase& c = GetParam();
  HostFixture files("");
  const std::string log = files.Root() + "/GLMR.LOG";
  EXPECT_EXIT(
      EndOnAStandingClock(3, [&] {
        OutputPortsInUse().HasTerminal = [] { return false; };
        SetStandingClock(1000);
        ComPort = 0;
        DoorLogFile = log;
        MinutesLeft = c.Minutes;
        DoorConnect();
        if (c.LastQuietMs >= 0) {
          SetStandingClock(1000 + c.LastQuietMs);
          DoorWrite("x");
          AppendLine(log, "in time", false);
        }
        SetStandingClock(1000 + c.EndsAtMs);
        DoorWrite("x");
        std::exit(3);
      }),
      ::testing::ExitedWithCode(0), "");
  const std::string written = files.ReadFile(log).value_or("");
  EXPECT_EQ(written.find("in time") != std::string::npos, c.LastQuietMs >= 0) << written;
  EXPECT_NE(written.find("(*** Time limit exceeded ***)"), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TimeLimitTest,
    ::testing::Values(TimeLimitCase{"MinusFive", -5, -1, 0}, TimeLimitCase{"Zero", 0, -1, 0},
                      TimeLimitCase{"One", 1, 59999, 60000},
                      TimeLimitCase{"Lowest", INT32_MIN, -1, 0}),
    [](const ::testing::TestParamInfo<TimeLimitCase>& info) { return std::string(info.param.Name); });

TEST(SerialSpeed, NearestTermiosSpeed) {
  const struct {
    int32_t Bits;
    speed_t Expected;
  } cases[] = {
      {300, B300},       {2400, B2400},     {9600, B9600},       {14400, B9600},
      {19200, B19200},   {33600, B38400},   {38400, B38400},     {57600, B57600},
      {115200, B115200}, {2000000, B921600}, {1, B50},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestSpeed(c.Bits), c.Expected) << c.Bits;
}

}  // namespace
