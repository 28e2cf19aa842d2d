// The program's command words and start-up, driven on the real binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

// Names and modification times of every file in the fixture.
std::map<std::string, int64_t> Snapshot(const HostFixture& fx) {
  std::map<std::string, int64_t> files;
  for (const std::string& dir : {fx.ProgDir(), fx.HostDir()}) {
    for (const std::string& name : fx.ListDir(dir)) {
      struct stat st {};
      stat((dir + "/" + name).c_str(), &st);
      files[dir + "/" + name] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
  }
  return files;
}

int RunToEnd(const HostFixture& fx, std::vector<std::string> args, std::string* bytes = nullptr) {
  args.insert(args.begin(), fx.Program());
  PtyOptions options;
  options.Argv = args;
  options.Directory = fx.HostDir();
  PtySession session(options);
  int status = session.WaitExit(10s);
  if (bytes) *bytes = session.Bytes();
  return status;
}

}  // namespace

TEST(CommandWords, TestEndsAtOnceAndTouchesNothing) {
  HostFixture fx;
  fx.WriteInfo(1, {"0", "3"});
  fx.MakePlayerFile(2);
  fx.WriteFile(fx.Prog("MANSION.DAT"), std::string(539 * 2, '\0'));
  const auto before = Snapshot(fx);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"TEST"}, {"test"}, {"TEST", "EDIT"}, {"/N3", "Test"}}) {
    std::string bytes;
    EXPECT_EQ(RunToEnd(fx, args, &bytes), 0) << args[0];
    EXPECT_EQ(bytes, "") << "TEST wrote to the terminal";
  }
  EXPECT_EQ(Snapshot(fx), before);
}

TEST(CommandWords, NodeSwitchThenEditOpensTheEditor) {
  HostFixture fx;
  PtyOptions options;
  options.Argv = {fx.Program(), "/N3", "edit"};
  options.Directory = fx.HostDir();
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("Gloomry IGM Sysop Editor")) << session.ScreenDump();
  EXPECT_TRUE(session.Screen().Contains("ESC to Quit"));
  session.Type("\x1b");
  EXPECT_EQ(session.WaitExit(10s), 0);
  EXPECT_FALSE(fx.Exists(fx.Prog("GLMR.LOG")));
}

TEST(CommandWords, EditorIsNoCommandWordSoAVisitStarts) {
  HostFixture fx;  // no drop file: the visit ends at its first step
  PtyOptions options;
  options.Argv = {fx.Program(), "EDITOR", "/EDIT", "/P" + fx.HostDir()};
  options.Directory = fx.HostDir();
  const auto start = std::chrono::steady_clock::now();
  PtySession session(options);
  // The visit's first step looks for the drop file; its ending waits 5 seconds.
  ASSERT_TRUE(session.WaitFor("Error opening INFO.* File! " + fx.HostDir() + "/INFO.1"))
      << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(15s), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(session.Screen().Contains("Sysop Editor"));
  EXPECT_FALSE(fx.Exists(fx.Host("INFO.1"))) << "nothing is written back for a missing drop file";
}

namespace {

// A local visit's drop file (port 0: the terminal is the player's screen and keyboard).
void WriteLocalInfo(const HostFixture& fx) {
  fx.WriteInfo(1, {"0", "3", "RIP NO", "FAIRY NO", "60", "Joe", "JOE", "PLAYER", "0", "0", "0",
                   "FOSSIL", "FALSE", "CLEAN MODE ON"});
}

}  // namespace

TEST(Visit, RunsInTheProgramDirectoryWhenStartedElsewhere) {
  HostFixture fx;
  WriteLocalInfo(fx);
  fx.MakePlayerFile(1);
  fx.WriteMansion({{1, RoomSpec{"Hall", {}, {}}}});
  fx.WriteGhosts({{1, GhostSpec{"Ghost", 0, 0}}});
  PtyOptions options;
  options.Argv = {fx.Program(), "/N1", "/P" + fx.HostDir()};
  options.Directory = fx.HostDir();  // the shell's directory is the host's
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("Enter the gate or")) << session.ScreenDump();
  session.Type("R");
  EXPECT_EQ(session.WaitExit(10s), 0);
  // The module's own visit list lands beside the program, the host keeps only its files.
  EXPECT_EQ(fx.ReadFile(fx.Prog("GLMR.DAT")).value_or(""), "Joe\r\n");
  EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "PLAYER.DAT"}));
}

TEST(Visit, FailedFileOperationEndsWithItsNumberThroughTheExitChain) {
  HostFixture fx;
  WriteLocalInfo(fx);  // no PLAYER.DAT: loading the record fails with 2
  fx.WriteMansion({{1, RoomSpec{"Hall", {}, {}}}});
  fx.WriteGhosts({{1, GhostSpec{"Ghost", 0, 0}}});
  PtyOptions options;
  options.Argv = {fx.Program(), "/N1", "/P" + fx.HostDir()};
  options.Directory = fx.HostDir();
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("Runtime error 002")) << session.ScreenDump();
  EXPECT_EQ(session.WaitExit(10s), 2);
  const std::string log = fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  EXPECT_NE(log.find(" Gloomry IGM Node 1 Joe Runtime error 002\r\n"), std::string::npos) << log;
  // The exit chain wrote the drop file back in the module's form.
  const std::string info = fx.ReadFile(fx.Host("INFO.1")).value_or("");
  EXPECT_EQ(info.substr(0, 3), "0\r\n");
  EXPECT_NE(info.find("RIP NO\r\nFAIRY NO\r\n"), std::string::npos) << info;
  EXPECT_FALSE(fx.Exists(fx.Host("PLAYER.DAT")));
}

namespace {

// A run whose standard output goes to a file of the fixture: its exit status and output.
struct OutputRun {
  int Status = PtySession::kTimedOut;
  std::string Out;
  std::string Terminal;  // what reached the terminal
};

OutputRun RunForOutput(const HostFixture& fx, const std::vector<std::string>& args) {
  const std::string out = fx.Root() + "/stdout";
  OutputRun run;
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return run;
  PtyOptions options = fx.RunOptions(args);
  options.StdoutFd = fd;
  PtySession session(options);
  close(fd);
  run.Status = session.WaitExit(10s);
  run.Terminal = session.Bytes();
  run.Out = fx.ReadFile(out).value_or("");
  unlink(out.c_str());
  return run;
}

}  // namespace

TEST(InfoWords, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
  HostFixture fx;
  WriteLocalInfo(fx);  // everything a local visit needs is there
  fx.MakePlayerFile(1);
  fx.WriteMansion({{1, RoomSpec{"Hall", {}, {}}}});
  fx.WriteGhosts({{1, GhostSpec{"Ghost", 0, 0}}});
  const auto before = Snapshot(fx);
  const std::string version = std::string("glmr ") + GLMR_VERSION + "\n";
  const struct {
    std::vector<std::string> Args;
    bool Help;
  } cases[] = {
      {{"--help"}, true},      {{"-h"}, true},           {{"/?"}, true},
      {{"EDIT", "--help"}, true},  // before the command words
      {{"/N0", "/P" + fx.HostDir(), "-H"}, true},
      {{"--version"}, false},  {{"TEST", "--VERSION"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    OutputRun run = RunForOutput(fx, c.Args);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Terminal, "") << "only standard output is written";
    if (!c.Help) {
      EXPECT_EQ(run.Out, version);
      continue;
    }
    EXPECT_EQ(run.Out.rfind("Usage: glmr ", 0), 0u) << run.Out;
    for (const char* name : {"EDIT", "INSTALL", "UNINSTALL", "TEST", "/T<type>", "/N<node>", "/P<dir>",
                             "/M<minutes>", "/I<seconds>", "/STDIO", "/D<device>", "/H<fd>", "/RAW", "/UTF8"})
      EXPECT_NE(run.Out.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(Snapshot(fx), before);
}

TEST(InfoWords, AWordThatIsNeitherStartsAVisitAsBefore) {
  HostFixture fx;  // no drop file: a visit ends at its first step with its message
  const std::vector<std::vector<std::string>> lines = {{"--helpme"}, {"-?"}, {"/h"}};
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (const auto& args : lines) {
    PtyOptions options = fx.RunOptions(args);
    options.Argv.push_back("/P" + fx.HostDir());
    sessions.push_back(std::make_unique<PtySession>(options));
  }
  for (size_t i = 0; i < sessions.size(); ++i) {
    SCOPED_TRACE(lines[i][0]);
    EXPECT_TRUE(sessions[i]->WaitFor("Error opening INFO.* File! " + fx.HostDir() + "/INFO.1"))
        << sessions[i]->ScreenDump();
    EXPECT_EQ(sessions[i]->WaitExit(15s), 0);
    EXPECT_FALSE(sessions[i]->Bytes().find("Usage:") != std::string::npos);
  }
}
