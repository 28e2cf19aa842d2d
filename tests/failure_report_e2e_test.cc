// Failed start-ups and run-time errors of the real program where nobody watches a
// screen (a BBS with no local terminal): the one line on standard error and the one
// line in the door log that name what failed, the exit status, and a run that needs
// the local keyboard ending before it touches a host file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/connection.h"
#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/tcp_pair.h"
#include "tests/support/without_root.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDeadlineMs = 20000;

struct Outcome {
  int Status = -1;  // exit status; -1 when it did not end in time (it is then killed)
  std::string Stderr;
};

// How the program is started: no terminal anywhere. Standard input and output are
// /dev/null unless stdioFd gives one descriptor for 0, 1 and 2 (the caller on standard
// input/output); fd3, when not -1, is the child's descriptor 3.
struct Start {
  std::vector<std::string> Argv;
  std::string Directory;
  std::string StderrFile;
  int Fd3 = -1;
  int StdioFd = -1;
  bool Unprivileged = false;  // as uid 65534 when the test runs as root
  std::vector<std::pair<std::string, std::string>> Environment;  // set in the child
};

Outcome RunWithoutTerminal(const Start& start) {
  Outcome outcome;
  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int err = open(start.StderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int io = start.StdioFd >= 0 ? start.StdioFd : null;
    if (null < 0 || err < 0 || dup2(io, 0) < 0 || dup2(io, 1) < 0 ||
        dup2(start.StdioFd >= 0 ? io : err, 2) < 0)
      _exit(126);
    if (start.Fd3 >= 0 && dup2(start.Fd3, 3) < 0) _exit(126);
    syscall(SYS_close_range, start.Fd3 >= 0 ? 4u : 3u, ~0u, 0u);
    if (start.Unprivileged && !LeaveRoot()) _exit(125);
    if (chdir(start.Directory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : start.Environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : start.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  pollfd fd{pidfd, POLLIN, 0};
  if (pidfd < 0 || poll(&fd, 1, kDeadlineMs) != 1) kill(pid, SIGKILL);
  if (pidfd >= 0) close(pidfd);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.Status = WEXITSTATUS(status);
  return outcome;
}

// A visit of node 1 with the caller on standard input, output and error.
Start VisitWithCallerOn(const HostFixture& fx, int door) {
  Start start;
  start.Argv = {fx.Program(), "/N1", "/P" + fx.HostDir()};
  start.Directory = fx.HostDir();
  start.StderrFile = fx.Root() + "/stderr.txt";
  start.StdioFd = door;
  return start;
}

// What the program left for the caller on its end of the connection; the end is closed.
std::string ReceivedAndClose(int fd) {
  std::string received;
  char buf[4096];
  fcntl(fd, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) received.append(buf, size_t(n));
  close(fd);
  return received;
}

// What the directories hold for a case.
enum class Files {
  None,            // no drop file
  Visit,           // INFO.1 of a caller on port 1 and PLAYER.DAT
  LocalVisit,      // INFO.1 of a local visit (port 0) and PLAYER.DAT
  VisitNoPlayers,  // INFO.1 of a caller on port 1, no PLAYER.DAT
  VisitNoGhosts,   // INFO.1 of a caller on port 1 and PLAYER.DAT, no GHOST.DAT
  InfoDirectory,   // INFO.1 is a directory
  InfoUnreadable,  // INFO.1 with no permissions (the run drops root)
};

struct FailureCase {
  const char* Name;
  Files Setup;
  std::vector<std::string> Args;  // after the program; "{host}" is the host directory, "{prog}" the program's
  bool SocketOn3;                 // a connected socket as descriptor 3
  int Status;
  std::string Report;  // the line after "glmr: " on standard error, and in the log
  bool Logged;
  bool HostUntouched;  // the host's files stay byte for byte as they were
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<std::string> kNodeOne = {"/N1", "/P{host}"};

std::vector<std::string> With(std::vector<std::string> args, const std::string& more) {
  args.push_back(more);
  return args;
}

const FailureCase kFailures[] = {
    {"MissingDropFile", Files::None, kNodeOne, false, 0,
     "Error opening INFO.* File! {host}/INFO.1 (drop file {host}/INFO.1: No such file or directory)",
     false, true},
    // Standard error may be the sysop's terminal: no control byte of a path reaches it.
    {"ControlByteInThePath", Files::None, {"/N1", "/P{host}/x\x1b[2Jy"}, false, 0,
     "Error opening INFO.* File! {host}/x?[2Jy/INFO.1 (drop file {host}/x?[2Jy/INFO.1: No such file "
     "or directory)",
     false, true},
    {"DropFileIsADirectory", Files::InfoDirectory, kNodeOne, false, 0,
     "Error opening INFO.* File! {host}/INFO.1 (drop file {host}/INFO.1: Is a directory)", false,
     true},
    {"UnreadableDropFile", Files::InfoUnreadable, kNodeOne, false, 0,
     "The INFO.* file was Not found! (open drop file {host}/INFO.1: Permission denied)", true,
     true},
    {"ClosedSocketHandle", Files::Visit, With(kNodeOne, "/H9"), false, 0,
     "Failed to open port : 6 (socket handle 9: Bad file descriptor)", true, false},
    {"MissingSerialDevice", Files::Visit, With(kNodeOne, "/D/nonexistent/ttyS9"), false, 0,
     "Failed to open port : 2 (serial device /nonexistent/ttyS9: No such file or directory)", true,
     false},
    {"RunTimeError", Files::VisitNoPlayers, With(kNodeOne, "/H3"), true, 2,
     "Runtime error 002 (open {host}/PLAYER.DAT: No such file or directory)", true, false},
    // The module's own files are named with the program's directory.
    {"RunTimeErrorInTheModulesFile", Files::VisitNoGhosts, With(kNodeOne, "/H3"), true, 2,
     "Runtime error 002 (open {prog}/GHOST.DAT: No such file or directory)", true, false},
    {"EditWithoutKeyboard", Files::Visit, {"EDIT"}, false, 1,
     "EDIT needs the local keyboard: standard input is not a terminal", true, true},
    {"InstallWithoutKeyboard", Files::Visit, {"install"}, false, 1,
     "INSTALL needs the local keyboard: standard input is not a terminal", true, true},
    {"UninstallWithoutKeyboard", Files::Visit, {"/N3", "UNINSTALL"}, false, 1,
     "UNINSTALL needs the local keyboard: standard input is not a terminal", true, true},
    {"LocalVisitWithoutKeyboard", Files::LocalVisit, kNodeOne, false, 1,
     "A local visit needs the local keyboard: standard input is not a terminal", true, true},
    // No INFO.0: the ending comes before the drop file is looked at.
    {"NodeZeroWithoutKeyboard", Files::Visit, {"/N0", "/P{host}"}, false, 1,
     "A local visit needs the local keyboard: standard input is not a terminal", true, true},
};

std::string Fill(std::string text, const HostFixture& fx) {
  for (size_t at; (at = text.find("{host}")) != std::string::npos;) text.replace(at, 6, fx.HostDir());
  for (size_t at; (at = text.find("{prog}")) != std::string::npos;) text.replace(at, 6, fx.ProgDir());
  return text;
}

void Prepare(const HostFixture& fx, Files files) {
  const std::vector<std::string> info = {"1", "3", "RIP NO", "FAIRY NO", "30", "Joe", "JOE",
                                         "TESTER", "1", "38400", "38400", "FOSSIL", "TRUE",
                                         "CLEAN MODE ON"};
  switch (files) {
    case Files::None:
      break;
    case Files::Visit:
    case Files::VisitNoPlayers:
    case Files::VisitNoGhosts:
      fx.WriteInfo(1, info);
      break;
    case Files::LocalVisit: {
      std::vector<std::string> local = info;
      local[8] = "0";
      fx.WriteInfo(1, local);
      break;
    }
    case Files::InfoDirectory:
      ASSERT_EQ(mkdir(fx.Host("INFO.1").c_str(), 0755), 0);
      break;
    case Files::InfoUnreadable:
      fx.WriteInfo(1, info);
      ASSERT_EQ(chmod(fx.Host("INFO.1").c_str(), 0), 0);
      // The unprivileged run must reach the program and write the log and the drop file.
      ASSERT_EQ(chmod(fx.Root().c_str(), 0755), 0);
      ASSERT_EQ(chmod(fx.ProgDir().c_str(), 0777), 0);
      ASSERT_EQ(chmod(fx.HostDir().c_str(), 0777), 0);
      break;
  }
  if (files != Files::VisitNoPlayers && files != Files::None) fx.MakePlayerFile(2);
  fx.WriteMansion({{1, RoomSpec{"Hall", {"A hall."}, {}}}});
  if (files != Files::VisitNoGhosts) fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});
}

// Every file of the host's directory with its bytes (a directory as "<dir>").
std::vector<std::pair<std::string, std::string>> HostFiles(const HostFixture& fx) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : fx.ListDir(fx.HostDir())) {
    struct stat st {};
    const bool dir = stat(fx.Host(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    files.emplace_back(name, dir ? "<dir>" : fx.ReadFile(fx.Host(name)).value_or("<unreadable>"));
  }
  return files;
}

class FailureReportTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureReportTest, OneLineOnStandardErrorAndOneInTheLog) {
  const FailureCase& c = GetParam();
  HostFixture fx;
  Prepare(fx, c.Setup);
  const auto before = HostFiles(fx);
  Start start;
  start.Argv = {fx.Program()};
  for (const std::string& a : c.Args) start.Argv.push_back(Fill(a, fx));
  start.Directory = fx.HostDir();
  start.StderrFile = fx.Root() + "/stderr.txt";
  start.Unprivileged = c.Setup == Files::InfoUnreadable;
  int door = -1, caller = -1;
  if (c.SocketOn3) {
    ASSERT_TRUE(SocketPairConnection(door, caller));
    start.Fd3 = door;
  }
  const Outcome outcome = RunWithoutTerminal(start);
  if (door >= 0) close(door);
  if (caller >= 0) close(caller);
  EXPECT_EQ(outcome.Status, c.Status);
  const std::string report = Fill(c.Report, fx);
  EXPECT_EQ(fx.ReadFile(start.StderrFile).value_or("(none)"), "glmr: " + report + "\n");
  const std::optional<std::string> log = fx.ReadFile(fx.Prog("GLMR.LOG"));
  if (c.Logged) {
    ASSERT_TRUE(log.has_value());
    // One line, in the door log's format, ending in the report.
    EXPECT_EQ(log->find("\r\n"), log->size() - 2) << *log;
    EXPECT_EQ(log->rfind("> ", 0), 0u) << *log;
    const std::string ending = " " + report + "\r\n";
    EXPECT_TRUE(log->size() >= ending.size() && log->substr(log->size() - ending.size()) == ending)
        << *log;
  } else {
    EXPECT_FALSE(log.has_value()) << *log;
  }
  if (c.HostUntouched) {
    EXPECT_EQ(HostFiles(fx), before);
    EXPECT_FALSE(fx.Exists(fx.Prog("GLMR.DAT")));
  }
}

INSTANTIATE_TEST_SUITE_P(Startups, FailureReportTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.Name; });

// Standard error that is the caller's own line (the caller on standard input/output,
// as some BBS software gives all three): the caller never sees the report; the log has it.
TEST(FailureReport, NotSentToACallerOnStandardError) {
  HostFixture fx;
  Prepare(fx, Files::VisitNoPlayers);
  int door = -1, caller = -1;
  ASSERT_TRUE(SocketPairConnection(door, caller));
  const Start start = VisitWithCallerOn(fx, door);
  const Outcome outcome = RunWithoutTerminal(start);
  close(door);
  EXPECT_EQ(outcome.Status, 2);
  const std::string received = ReceivedAndClose(caller);
  EXPECT_NE(received.find("\x1b[2J"), std::string::npos) << "the caller was reached";
  EXPECT_EQ(received.find("Runtime error"), std::string::npos) << EscapeBytes(received);
  EXPECT_EQ(received.find("glmr:"), std::string::npos) << EscapeBytes(received);
  const std::string log = fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  EXPECT_NE(log.find(" Runtime error 002 (open " + fx.HostDir() + "/PLAYER.DAT: "), std::string::npos)
      << log;
}

// Started by inetd, standard error is the caller's TCP connection too: a start-up
// that fails before the drop file says where the caller is still keeps it off the line.
TEST(FailureReport, NotSentOverTheConnectionInetdGives) {
  HostFixture fx;
  int door = -1, caller = -1;
  ASSERT_TRUE(LoopbackTcpPair(door, caller));
  const Start start = VisitWithCallerOn(fx, door);
  EXPECT_EQ(RunWithoutTerminal(start).Status, 0);
  close(door);
  const std::string received = ReceivedAndClose(caller);
  EXPECT_EQ(received, "") << EscapeBytes(received);
  EXPECT_FALSE(fx.Exists(fx.Prog("GLMR.LOG")));
}

// With a local terminal the screen shows the design's text alone; the line for standard
// error comes once the run is over and the terminal restored.
TEST(FailureReport, LocalScreenKeepsItsTextAndStandardErrorGetsTheLine) {
  HostFixture fx;
  Prepare(fx, Files::VisitNoPlayers);
  std::vector<std::string> local = {"1", "3", "RIP NO", "FAIRY NO", "30", "Joe", "JOE", "TESTER", "0"};
  fx.WriteInfo(1, local);
  const std::string errFile = fx.Root() + "/stderr.txt";
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  PtyOptions options = fx.RunOptions({"/N1", "/P" + fx.HostDir()});
  options.StderrFd = err;
  PtySession session(options);
  close(err);
  ASSERT_TRUE(session.WaitFor("Runtime error 002")) << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(10s), 2);
  EXPECT_FALSE(session.Screen().Contains("PLAYER.DAT")) << session.ScreenDump();
  EXPECT_EQ(fx.ReadFile(errFile).value_or(""), "glmr: Runtime error 002 (open " + fx.HostDir() +
                                                   "/PLAYER.DAT: No such file or directory)\n");
}

// A keyboard on standard input but no screen on standard output is no terminal either.
TEST(FailureReport, SysopRunWithoutAScreenSaysWhich) {
  HostFixture fx;
  const std::string outFile = fx.Root() + "/stdout.txt";
  const std::string errFile = fx.Root() + "/stderr.txt";
  const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  PtyOptions options = fx.RunOptions({"EDIT"});
  options.StdoutFd = out;
  options.StderrFd = err;
  PtySession session(options);
  close(out);
  close(err);
  EXPECT_EQ(session.WaitExit(10s), 1);
  EXPECT_EQ(fx.ReadFile(errFile).value_or(""),
            "glmr: EDIT needs the local keyboard: standard output is not a terminal\n");
  EXPECT_EQ(fx.ReadFile(outFile).value_or("(none)"), "");
}

// The demo is a visit at the terminal: started without one it says so and does nothing.
TEST(FailureReport, DemoNeedsATerminal) {
  HostFixture fx("");
  Start start;
  start.Argv = {"/bin/bash", std::string(GLMR_SOURCE_DIR) + "/demo"};
  start.Directory = fx.Root();
  start.StderrFile = fx.Root() + "/stderr.txt";
  const std::string bin = std::string(GLMR_BINARY).substr(0, std::string(GLMR_BINARY).rfind('/'));
  start.Environment = {{"GLMR_DEMO_PREBUILT", bin}, {"GLMR_DEMO_DIR", fx.Root() + "/demo-host"}};
  EXPECT_EQ(RunWithoutTerminal(start).Status, 1);
  EXPECT_EQ(fx.ReadFile(start.StderrFile).value_or(""),
            "The demo is a visit played at the terminal: run ./demo in a terminal.\n");
  EXPECT_FALSE(fx.Exists(fx.Root() + "/demo-host"));
}

}  // namespace
