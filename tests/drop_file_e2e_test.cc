// The drop file written back by the real binary when a visit is cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/without_root.h"

using namespace std::chrono_literals;

namespace {

TEST(DropFileE2e, VisitEndedByTheCallerStillWritesTheDropFileBack) {
  const struct {
    const char* Name;
    int Signal;  // 0: the terminal hangs up
  } cases[] = {{"carrier lost", 0},
               {"terminated", SIGTERM},  // as a host sends after a hang-up
               {"interrupted", SIGINT}};  // Ctrl-C on the host's console, kill -INT
  for (const auto& c : cases) {
    HostFixture fx;
    // Port 1 with the driver layer: the caller is on the program's standard input/output.
    fx.WriteInfo(1, {"1", "3", "rip yes", "FAIRY NO", "30", "`2Bob SMITH", "bob", "smith", "1",
                     "38400", "57600", "FOSSIL", "true", "CLEAN MODE OFF"});
    fx.MakePlayerFile(3);
    const std::string record = fx.PlayerRecord(1);
    fx.WriteMansion({{1, RoomSpec{"Hall", {"A dusty hall."}, {0, 0, 0, 0, 0, 0}}}});
    fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});

    PtyOptions options;
    options.Argv = {fx.Program(), "/N1", "/P" + fx.HostDir()};
    options.Directory = fx.Root();
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor("Enter your choice")) << c.Name << "\n" << session.ScreenDump();
    if (c.Signal == 0) {
      session.Hangup();
    } else {
      session.Signal(c.Signal);
    }
    EXPECT_EQ(session.WaitExit(15s), 0) << c.Name;
    // The carrier-loss ending's line: "Aborted Port!" when the end came during the
    // key wait, the other when it came just before it.
    const std::string log = fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
    EXPECT_TRUE(log.find(" Aborted Port!\r\n") != std::string::npos ||
                log.find(" Carrier Dropped, returning to BBS.\r\n") != std::string::npos)
        << c.Name << ": the door-log line\n" << log;

    const std::vector<std::string> lines = SplitCrlf(fx.ReadFile(fx.Host("INFO.1")).value_or(""));
    ASSERT_EQ(lines.size(), 14u) << c.Name;
    const std::vector<std::string> expected = {
        "1", "2", "RIP YES", "FAIRY NO", "<minutes>", "\x10" "C02Bob smith", "Bob", "Smith", "1",
        "38400", "57600", "FOSSIL", "TRUE", "CLEAN MODE OFF"};
    for (size_t i = 0; i < 14; ++i) {
      if (i == 4) continue;
      EXPECT_EQ(lines[i], expected[i]) << c.Name << " line " << i + 1;
    }
    // Thirty minutes less the few seconds the visit took.
    EXPECT_TRUE(lines[4] == "29" || lines[4] == "30") << c.Name << " minutes " << lines[4];
    EXPECT_EQ(fx.PlayerRecord(1), record) << c.Name << ": the saved record is the loaded one";
    EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "PLAYER.DAT"}))
        << c.Name << ": no temporary file left";
  }
}

// A local visit's drop file with the given minutes left, and its mansion.
void WriteLocalVisit(const HostFixture& fx, const std::string& minutes) {
  fx.WriteInfo(1, {"1", "3", "RIP NO", "FAIRY NO", minutes, "Joe", "JOE", "TESTER", "0", "38400",
                   "38400", "FOSSIL", "TRUE", "CLEAN MODE ON"});
  fx.MakePlayerFile(3);
  fx.WriteMansion({{1, RoomSpec{"Hall", {"A dusty hall."}, {0, 0, 0, 0, 0, 0}}}});
  fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});
}

// SIGQUIT keeps its default: the process ends by the signal at once, and nothing is
// written back.
TEST(DropFileE2e, QuitSignalKeepsItsDefault) {
  HostFixture fx;
  WriteLocalVisit(fx, "30");
  const std::string info = fx.ReadFile(fx.Host("INFO.1")).value_or("");
  PtySession session(fx.RunOptions({"/N1", "/P" + fx.HostDir()}));
  ASSERT_TRUE(session.WaitFor("Enter your choice")) << session.ScreenDump();
  ASSERT_TRUE(session.Signal(SIGQUIT));
  EXPECT_EQ(session.WaitExit(15s), PtySession::SignalStatus(SIGQUIT));
  EXPECT_EQ(fx.ReadFile(fx.Host("INFO.1")).value_or(""), info);
}

// Minutes left that leave no time: the time-limit ending at the first check, however
// long the machine has been up (a deadline before the clock's zero is still one).
// One minute is a limit too: the sysop's F8 takes it, and the ending follows.
struct NoTimeCase {
  const char* Name;
  const char* Minutes;
  bool SysopTakesAMinute;
};

void PrintTo(const NoTimeCase& c, std::ostream* os) { *os << c.Name; }

class NoTimeLeft : public ::testing::TestWithParam<NoTimeCase> {};

TEST_P(NoTimeLeft, EndsWithTheTimeLimitAtTheFirstCheck) {
  const NoTimeCase& c = GetParam();
  HostFixture fx;
  WriteLocalVisit(fx, c.Minutes);
  const std::string record = fx.PlayerRecord(1);
  PtySession session(fx.RunOptions({"/N1", "/P" + fx.HostDir()}));
  ASSERT_TRUE(session.Started());
  if (c.SysopTakesAMinute) {
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [R]")) << session.ScreenDump();
    ASSERT_TRUE(session.Type("\x1b[19~"));  // F8
  }
  ASSERT_TRUE(session.WaitFor("(*** Time limit exceeded ***)")) << session.ScreenDump();
  if (!c.SysopTakesAMinute) {
    EXPECT_EQ(session.Bytes().find("Gloomry"), std::string::npos) << "drawn before the check";
  }
  EXPECT_EQ(session.WaitExit(15s), 0);
  EXPECT_NE(fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("").find("(*** Time limit exceeded ***)"),
            std::string::npos);
  const std::vector<std::string> lines = SplitCrlf(fx.ReadFile(fx.Host("INFO.1")).value_or(""));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[4], "0");
  EXPECT_EQ(fx.PlayerRecord(1), record);
}

// The drop file may be a link to where the host keeps it: the 14 lines are written
// back to that file, the link stays, and no temporary file is left beside either.
TEST(DropFileE2e, DropFileReachedThroughALinkIsWrittenBackWhereItLeads) {
  HostFixture fx;
  WriteLocalVisit(fx, "30");
  std::filesystem::create_directory(fx.Host("nodes"));
  std::filesystem::rename(fx.Host("INFO.1"), fx.Host("nodes/info.1"));
  std::filesystem::create_symlink("nodes/info.1", fx.Host("INFO.1"));
  PtySession session(fx.RunOptions({"/N1", "/P" + fx.HostDir()}));
  ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [R]")) << session.ScreenDump();
  ASSERT_TRUE(session.Type("R"));
  EXPECT_EQ(session.WaitExit(15s), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(fx.Host("INFO.1")));
  const std::vector<std::string> lines =
      SplitCrlf(fx.ReadFile(fx.Host("nodes/info.1")).value_or(""));
  ASSERT_EQ(lines.size(), 14u);
  // Written back, not as read: colour is 2 and the names come in the kit's form.
  EXPECT_EQ(lines[1], "2");
  EXPECT_EQ(lines[6], "Joe");
  EXPECT_EQ(lines[7], "Tester");
  EXPECT_EQ(fx.ListDir(fx.Host("nodes")), std::vector<std::string>{"info.1"});
  EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "PLAYER.DAT", "nodes"}));
}

// A drop file that cannot be read, or holds no line at all, hands over no player:
// the visit ends with the message, reads and saves no record, and leaves the file
// exactly as it was (an empty file would otherwise play record 0, another player's).
struct NoPlayerCase {
  const char* Name;
  const char* Bytes;
  bool Unreadable;
};

void PrintTo(const NoPlayerCase& c, std::ostream* os) { *os << c.Name; }

class NoPlayerHandedOver : public ::testing::TestWithParam<NoPlayerCase> {};

TEST_P(NoPlayerHandedOver, EndsWithTheMessageAndTouchesNothing) {
  const NoPlayerCase& c = GetParam();
  HostFixture fx;
  WriteLocalVisit(fx, "30");
  fx.WriteFile(fx.Host("INFO.1"), c.Bytes);
  const mode_t mode = c.Unreadable ? 0 : 0644;
  ASSERT_EQ(chmod(fx.Host("INFO.1").c_str(), mode), 0);
  std::vector<std::string> records;
  for (int k = 0; k < 3; ++k) records.push_back(fx.PlayerRecord(k));
  ASSERT_TRUE(HandTreeToUnprivileged(fx.Root()));
  PtyOptions options = fx.RunOptions({"/N1", "/P" + fx.HostDir()});
  options.WithoutRoot = true;
  PtySession session(options);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("The INFO.* file was Not found!")) << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(15s), 0);
  EXPECT_EQ(session.Bytes().find("Gloomry"), std::string::npos) << "the visit went on";
  struct stat st {};
  ASSERT_EQ(stat(fx.Host("INFO.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode);
  ASSERT_EQ(chmod(fx.Host("INFO.1").c_str(), 0644), 0);  // readable again, by any user
  EXPECT_EQ(fx.ReadFile(fx.Host("INFO.1")).value_or("<missing>"), c.Bytes);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(fx.PlayerRecord(k), records[k]) << "record " << k;
  EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "PLAYER.DAT"}));
  EXPECT_FALSE(fx.Exists(fx.Prog("GLMR.DAT"))) << "no visit recorded";
}

INSTANTIATE_TEST_SUITE_P(DropFiles, NoPlayerHandedOver,
                         ::testing::Values(NoPlayerCase{"Unreadable", "1\r\n3\r\n", true},
                                           NoPlayerCase{"Empty", "", false},
                                           NoPlayerCase{"OnlyCtrlZ", "\x1a", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Minutes, NoTimeLeft,
                         ::testing::Values(NoTimeCase{"MinusFive", "-5", false},
                                           NoTimeCase{"Zero", "0", false},
                                           NoTimeCase{"Lowest", "-2147483648", false},
                                           NoTimeCase{"OneTakenBySysop", "1", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
