// What the real binary hands back when a host file fails it: the drop file's
// rewrite failing at each of its steps, the news file refusing an item during the
// visit, and the drop file's mode and group kept when it is rewritten.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/without_root.h"

using namespace std::chrono_literals;

namespace {

// A local visit (port 0) of record 1, with a mansion of one room.
void WriteVisit(const HostFixture& fx) {
  fx.WriteInfo(1, {"1", "3", "RIP NO", "FAIRY NO", "30", "Joe", "JOE", "TESTER", "0", "38400",
                   "38400", "FOSSIL", "TRUE", "CLEAN MODE ON"});
  fx.MakePlayerFile(3);
  fx.WriteMansion({{1, RoomSpec{"Hall", {"A dusty hall."}, {0, 0, 0, 0, 0, 0}}}});
  fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});
}

// The door-log line of the run-time error: "Runtime error NNN (" and the file's name
// in one line.
bool LogNamesTheFile(const std::string& log, const std::string& code, const std::string& name) {
  for (const std::string& line : SplitCrlf(log)) {
    const size_t at = line.find("Runtime error " + code + " (");
    if (at != std::string::npos && line.find(name, at) != std::string::npos) return true;
  }
  return false;
}

// A small file system over dir in a mount namespace of this test's own process (the
// program started from it sees it, nothing else does); false where the machine does
// not allow it.
bool SmallFileSystemOver(const std::string& dir) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("glmr-test", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Fills the file system of dir to the last byte: a new file's first write fails,
// while the files already there are rewritten in place and appended to within
// their last block.
bool FillUp(const std::string& dir) {
  FILE* f = std::fopen((dir + "/FILLER").c_str(), "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string block(4096, 'f');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  while (std::fputc('f', f) != EOF) {
  }
  const bool full = errno == ENOSPC;
  std::fclose(f);
  return full;
}

enum class Step { MakeTemporary, Write, Rename };

struct FailureCase {
  const char* Name;
  Step Failing;
  const char* Code;  // the run-time error, which is also the exit status
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class DropFileWriteBackFails : public ::testing::TestWithParam<FailureCase> {};

// The rewrite of INFO.1 at the end of a visit fails at one step: the host's file stays
// as the host wrote it, no temporary file is left beside it, the screen and the door
// log name the file, and the rest of the exit chain still runs (the kit's exit
// procedure gives standard error's line once the terminal is restored).
TEST_P(DropFileWriteBackFails, OldFileStaysAndTheErrorNamesIt) {
  const FailureCase& c = GetParam();
  if (c.Failing == Step::Rename && geteuid() != 0)
    GTEST_SKIP() << "only root can make another user's file for the sticky directory to guard";
  HostFixture fx;
  // Taken away again before the fixture removes its directories, however the test ends.
  struct Unmount {
    std::string Dir;
    ~Unmount() {
      if (!Dir.empty()) umount2(Dir.c_str(), MNT_DETACH);
    }
  } unmount;
  if (c.Failing == Step::Write) {
    if (!SmallFileSystemOver(fx.HostDir()))
      GTEST_SKIP() << "no file system of its own can be mounted here (" << std::strerror(errno) << ")";
    unmount.Dir = fx.HostDir();
  }
  WriteVisit(fx);
  const std::string before = fx.ReadFile(fx.Host("INFO.1")).value_or("");
  std::vector<std::string> expectedNames = {"INFO.1", "PLAYER.DAT"};
  PtyOptions options = fx.RunOptions({"/N1", "/P" + fx.HostDir()});
  switch (c.Failing) {
    case Step::MakeTemporary:  // a directory the user may not write in
      ASSERT_TRUE(HandTreeToUnprivileged(fx.Root()));
      ASSERT_EQ(chmod(fx.HostDir().c_str(), 0555), 0);
      options.WithoutRoot = true;
      break;
    case Step::Write:  // a full disk
      ASSERT_TRUE(FillUp(fx.HostDir()));
      expectedNames = {"FILLER", "INFO.1", "PLAYER.DAT"};
      break;
    case Step::Rename:  // a sticky directory, where only a file's owner replaces it
      ASSERT_TRUE(HandTreeToUnprivileged(fx.Root()));
      ASSERT_EQ(chown(fx.HostDir().c_str(), 0, 0), 0);
      ASSERT_EQ(chmod(fx.HostDir().c_str(), 01777), 0);
      ASSERT_EQ(chown(fx.Host("INFO.1").c_str(), 0, 0), 0);
      ASSERT_EQ(chmod(fx.Host("INFO.1").c_str(), 0666), 0);
      options.WithoutRoot = true;
      break;
  }
  {
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [R]")) << session.ScreenDump();
    ASSERT_TRUE(session.Type("R"));  // the gate: run away, and the visit ends
    EXPECT_EQ(session.WaitExit(15s), std::stoi(c.Code));
    EXPECT_TRUE(session.Screen().Contains(std::string("Runtime error ") + c.Code)) << session.ScreenDump();
    const std::string bytes = session.Bytes();
    const size_t report = bytes.find(std::string("glmr: Runtime error ") + c.Code + " (");
    ASSERT_NE(report, std::string::npos) << "standard error's line, after the restored terminal";
    EXPECT_NE(bytes.find("INFO.1", report), std::string::npos) << bytes.substr(report);
  }
  EXPECT_EQ(fx.ReadFile(fx.Host("INFO.1")).value_or("<missing>"), before);
  EXPECT_EQ(fx.ListDir(fx.HostDir()), expectedNames) << "no temporary file left";
  const std::string log = fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  EXPECT_TRUE(LogNamesTheFile(log, c.Code, "INFO.1")) << log;
  ASSERT_EQ(chmod(fx.HostDir().c_str(), 0755), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DropFileWriteBackFails,
    ::testing::Values(FailureCase{"TemporaryFileCannotBeMade", Step::MakeTemporary, "005"},
                      FailureCase{"WriteFailsOnAFullDisk", Step::Write, "101"},
                      FailureCase{"RenameIsRefused", Step::Rename, "005"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// The news file refuses the fight's item during the visit: the run-time error names
// it, and the record and the drop file go back as for any other run-time error.
TEST(NewsWriteFails, RecordAndDropFileStillGoBack) {
  HostFixture fx;
  WriteVisit(fx);
  const std::string news = "Yesterday's news\r\n";
  fx.WriteFile(fx.Host("LOGNOW.TXT"), news);
  ASSERT_TRUE(HandTreeToUnprivileged(fx.Root()));
  ASSERT_EQ(chmod(fx.Host("LOGNOW.TXT").c_str(), 0444), 0);
  const std::string record = fx.PlayerRecord(1);
  PtyOptions options = fx.RunOptions({"/N1", "/P" + fx.HostDir()});
  options.WithoutRoot = true;  // root writes any file
  {
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [R]")) << session.ScreenDump();
    ASSERT_TRUE(session.Type("E"));
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [F]")) << session.ScreenDump();
    ASSERT_TRUE(session.Type("F"));
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [A]")) << session.ScreenDump();
    // The record is loaded: spoil the file's copy, so that only a save puts it right.
    fx.PatchFile(fx.Host("PLAYER.DAT"), size_t(kPlayerRecordSize), std::string(kPlayerRecordSize, 'Z'));
    ASSERT_TRUE(session.Type("R"));  // running away is told in the news
    EXPECT_EQ(session.WaitExit(15s), 5);
    EXPECT_TRUE(session.Screen().Contains("Runtime error 005")) << session.ScreenDump();
  }
  EXPECT_TRUE(LogNamesTheFile(fx.ReadFile(fx.Prog("GLMR.LOG")).value_or(""), "005", "LOGNOW.TXT"))
      << fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  EXPECT_EQ(fx.ReadFile(fx.Host("LOGNOW.TXT")).value_or("<missing>"), news);
  EXPECT_EQ(fx.PlayerRecord(1), record) << "the record went back as it was loaded";
  const std::vector<std::string> lines = SplitCrlf(fx.ReadFile(fx.Host("INFO.1")).value_or(""));
  ASSERT_EQ(lines.size(), 14u);
  // Written back in the module's form: colour as 2, the names as the kit keeps them.
  EXPECT_EQ(lines[1], "2");
  EXPECT_TRUE(lines[4] == "29" || lines[4] == "30") << lines[4];
  EXPECT_EQ(lines[6], "Joe");
  EXPECT_EQ(lines[7], "Tester");
  EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "LOGNOW.TXT", "PLAYER.DAT"}));
}

// The drop file written back keeps its mode and group, so that a host reading it
// as another user of that group still can.
TEST(DropFileWriteBack, KeepsTheModeAndGroup) {
  const gid_t group = OtherGroupForFiles();
  if (group == gid_t(-1)) GTEST_SKIP() << "this user has no second group to give a file";
  HostFixture fx;
  WriteVisit(fx);
  ASSERT_TRUE(SetGroupAndMode(fx.Host("INFO.1"), group, 0640));
  const std::string before = GroupAndMode(fx.Host("INFO.1"));
  {
    PtySession session(fx.RunOptions({"/N1", "/P" + fx.HostDir()}));
    ASSERT_TRUE(session.WaitFor("Enter your choice, Joe: [R]")) << session.ScreenDump();
    ASSERT_TRUE(session.Type("R"));
    EXPECT_EQ(session.WaitExit(15s), 0);
  }
  EXPECT_EQ(SplitCrlf(fx.ReadFile(fx.Host("INFO.1")).value_or("")).at(1), "2") << "written back";
  EXPECT_EQ(GroupAndMode(fx.Host("INFO.1")), before);
}

}  // namespace
