/*
 * Tests adding and removing the module's two lines in the host's module list, on real files in a
 * scratch directory. InstallModule and UninstallModule are called directly with fixed lines, so
 * the prompts and news of the sysop commands play no part. Removal is judged by what is left on
 * disk: the list's bytes or its absence, its mode, and no stray temporary 3RDPARTY.XXX. The last
 * two tests end the program, so that part runs in a child process and is judged by its exit code
 * and messages.
 */
#include "host/module_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door/door.h"

#include "host/host_test_support.h"
#include "tests/support/standing_clock.h"
#include "tests/support/without_root.h"

namespace {

// Has the shape RunModuleCommand builds: program path, switches, then the host's directory joined
// directly to the last switch. The functions under test treat it as plain text.
const char kCommand[] = "/opt/doors/glmr/glmr /TKaxo /N* /P/bbs/kaxo/";
const char kName[] = "`7Gloomry `3Mansion";

// List() gives the upper-case name whatever is on disk, so tests with a lower-case file also
// exercise the name lookup.
class ModuleListTest : public HostDirTest {
 protected:
  std::string List() const { return dir_ + "3RDPARTY.DAT"; }
};

// Installing does not look for an existing entry, so doing it twice leaves two entries. Lines
// already in the list stay in front.
TEST_F(ModuleListTest, InstallAppendsBothLines) {
  const struct {
    const char* Name;
    const char* Existing;  // null: no list yet
    int Installs;
    std::string Expected;
  } cases[] = {
      {"new list", nullptr, 1, std::string(kCommand) + "\r\n" + kName + "\r\n"},
      {"existing list", "other.exe\r\nOther\r\n", 1,
       std::string("other.exe\r\nOther\r\n") + kCommand + "\r\n" + kName + "\r\n"},
      {"twice", nullptr, 2,
       std::string(kCommand) + "\r\n" + kName + "\r\n" + kCommand + "\r\n" + kName + "\r\n"},
  };
  for (const auto& c : cases) {
    // A null Existing has to mean that no list is there, so the previous row's file goes first. On
    // the first row there is nothing to remove and the failure is ignored.
    unlink(List().c_str());
    if (c.Existing) Write("3RDPARTY.DAT", c.Existing);
    for (int i = 0; i < c.Installs; ++i) InstallModule(List(), kCommand, kName);
    EXPECT_EQ(Read("3RDPARTY.DAT"), c.Expected) << c.Name;
  }
}

TEST_F(ModuleListTest, InstallUsesALowerCaseList) {
  Write("3rdparty.dat", "x\r\n");
  InstallModule(List(), kCommand, kName);
  EXPECT_FALSE(Exists("3RDPARTY.DAT"));
  EXPECT_EQ(Read("3rdparty.dat"), std::string("x\r\n") + kCommand + "\r\n" + kName + "\r\n");
}

// Both copies of a repeated entry go, as does a last line without a line end. With no line left to
// keep, the list is deleted rather than left empty, and this includes a list that was empty to
// begin with.
TEST_F(ModuleListTest, UninstallOfTheOnlyEntryDeletesTheList) {
  const struct {
    const char* Name;
    std::string Existing;
  } cases[] = {
      {"just the entry", std::string(kCommand) + "\r\n" + kName + "\r\n"},
      {"entry twice, LF only", std::string(kCommand) + "\n" + kName + "\n" + kCommand + "\n" + kName},
      {"empty list", ""},
  };
  for (const auto& c : cases) {
    Write("3RDPARTY.DAT", c.Existing);
    UninstallModule(List(), kCommand, kName);
    EXPECT_FALSE(Exists("3RDPARTY.DAT")) << c.Name;
    EXPECT_FALSE(Exists("3RDPARTY.XXX")) << c.Name;
  }
}

TEST_F(ModuleListTest, UninstallReplacesTheListKeepingItsMode) {
  Write("3rdparty.dat", std::string("/bbs/a\r\n") + kCommand + "\r\n" + kName + "\n/bbs/b");
  // 0640 differs from the 0600 the temporary file is created with, so the check at the end fails
  // unless the old mode is carried over.
  ASSERT_EQ(chmod((dir_ + "3rdparty.dat").c_str(), 0640), 0);
  // The temporary file is created with O_EXCL, so this leftover would stop the removal if it were
  // not deleted first.
  Write("3RDPARTY.XXX", "stale copy of an ended run\r\n");
  UninstallModule(List(), kCommand, kName);
  // The kept lines are written with CRLF, so the last one gains the line end it lacked.
  EXPECT_EQ(Read("3rdparty.dat"), "/bbs/a\r\n/bbs/b\r\n");
  EXPECT_FALSE(Exists("3RDPARTY.DAT"));
  EXPECT_FALSE(Exists("3RDPARTY.XXX"));
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "3rdparty.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A list reached through a link (the host keeps it elsewhere) is written back, or
// deleted, where the link leads; the link stays, and the temporary copy is made and
// removed beside the real list.
TEST_F(ModuleListTest, UninstallThroughALinkChangesTheListItLeadsTo) {
  const struct {
    const char* Name;
    std::string Existing;
    const char* After;  // null: the real list is deleted
  } cases[] = {
      {"lines kept", std::string("/bbs/a\r\n") + kCommand + "\r\n" + kName + "\r\n", "/bbs/a\r\n"},
      {"nothing kept", std::string(kCommand) + "\r\n" + kName + "\r\n", nullptr},
  };
  for (const auto& c : cases) {
    // Clears the directory and link of the previous row, which would otherwise make mkdir and
    // symlink fail.
    scratch_.Empty();
    ASSERT_EQ(mkdir((dir_ + "kaxo").c_str(), 0755), 0);
    Write("kaxo/3rdparty.lst", c.Existing);
    // A relative link target counts from the directory holding the link, not from the working
    // directory, so following it must add that directory.
    ASSERT_EQ(symlink("kaxo/3rdparty.lst", List().c_str()), 0);
    UninstallModule(List(), kCommand, kName);
    struct stat st {};
    // lstat looks at the link itself. stat would follow it, and would fail in the second row,
    // where the real list is gone.
    ASSERT_EQ(lstat(List().c_str(), &st), 0) << c.Name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.Name << ": the link was replaced";
    if (c.After) {
      EXPECT_EQ(Read("kaxo/3rdparty.lst"), c.After) << c.Name;
    } else {
      EXPECT_FALSE(Exists("kaxo/3rdparty.lst")) << c.Name;
    }
    EXPECT_FALSE(Exists("kaxo/3RDPARTY.XXX")) << c.Name;
    EXPECT_FALSE(Exists("3RDPARTY.XXX")) << c.Name;
  }
}

// The upper-case command and the name with a trailing blank both stay; only the exact name is
// removed.
TEST_F(ModuleListTest, UninstallComparesLinesExactly) {
  const std::string upper = "/OPT/DOORS/GLMR/GLMR /TKAXO /N* /P/BBS/KAXO/";
  const std::string spaced = std::string(kName) + " ";
  Write("3RDPARTY.DAT", upper + "\r\n" + spaced + "\r\n" + kName + "\r\n");
  UninstallModule(List(), kCommand, kName);
  EXPECT_EQ(Read("3RDPARTY.DAT"), upper + "\r\n" + spaced + "\r\n");
}

using ModuleListDeathTest = ModuleListTest;

// The list exists but cannot be opened, which takes the path with the message, before anything is
// deleted or written.
TEST_F(ModuleListDeathTest, UnreadableListEndsWithTheMessageAndStaysAsItWas) {
  const std::string before = std::string(kCommand) + "\r\n" + kName + "\r\n";
  Write("3RDPARTY.DAT", before);
  ASSERT_EQ(chmod((dir_ + "3RDPARTY.DAT").c_str(), 0), 0);
  // The child gives up root and must still be able to create the log in this directory.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const std::string log = dir_ + "GLMR.LOG";
  const std::string list = List();
  EXPECT_EXIT(
      EndOnAStandingClock(3, [&] {  // the message stays for its 3 seconds
        // Root reads any file: the run drops to an unprivileged user first.
        if (!LeaveRoot()) std::_Exit(99);
        // Exit code 99 above means root could not be given up, and 98 below means UninstallModule
        // returned. Neither matches the expected 0.
        DoorLogFile = log;
        UninstallModule(list, kCommand, kName);
        std::_Exit(98);
      }),
      ::testing::ExitedWithCode(0), "");
  ASSERT_EQ(chmod((dir_ + "3RDPARTY.DAT").c_str(), 0600), 0);  // readable again, by any user
  EXPECT_NE(Read("GLMR.LOG").find("The PATH was ** NOT ** found!!!"), std::string::npos) << Read("GLMR.LOG");
  EXPECT_EQ(Read("3RDPARTY.DAT"), before);
  EXPECT_FALSE(Exists("3RDPARTY.XXX"));
}

TEST_F(ModuleListDeathTest, ListThatOpensButFailsToReadStopsWithARunTimeError) {
  // A file that opens but whose first read fails: the first page of this
  // process's own memory is not mapped, so the read gives EIO (5).
  const std::string list = "/proc/self/mem";
  std::string bytes;
  // Tries the read first and skips where the system behaves differently. The access check comes
  // first so that errno is examined only after the read itself has failed.
  if (access(list.c_str(), R_OK) != 0 || ReadWholeFileSteps(list, bytes) != WholeFileRead::Failed || errno != EIO) {
    GTEST_SKIP() << list << " does not fail on read here";
  }
  // The failed read ends the run before the temporary file is touched, so nothing is attempted
  // under /proc. The exit code is the errno value, 5.
  EXPECT_EXIT(UninstallModule(list, kCommand, kName), ::testing::ExitedWithCode(5),
              "Runtime error 005");
}

}  // namespace
