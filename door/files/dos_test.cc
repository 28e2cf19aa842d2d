#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "door/files/dos.h"
#include "door/screen/io.h"
#include "door/screen/screen_model.h"

namespace {

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/glmr-dos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

}  // namespace

TEST(DosErrors, ErrnoMapsToDosNumbers) {
  const struct {
    int err, dos;
  } cases[] = {{ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
               {EACCES, 5},  {EPERM, 5},   {EROFS, 5},        {EISDIR, 5}, {ETXTBSY, 5},
               {EBUSY, 5},   {EBADF, 6},   {ENOSPC, 101},     {EDQUOT, 101}, {EFBIG, 101},
               {EINVAL, EINVAL}};
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << c.err;
}

TEST_F(DosTest, TextLinesAcceptCrLfLfAndCtrlZ) {
  Write("A.TXT", "one\r\ntwo\nthree\r\n\x1aignored\r\n");
  EXPECT_EQ(CountLines(dir_ + "A.TXT"), 3);
  EXPECT_EQ(ReadLineAt(dir_ + "A.TXT", 2), "two");
  EXPECT_EQ(ReadLineAt(dir_ + "A.TXT", 3), "three");
  EXPECT_EQ(ReadLineAt(dir_ + "A.TXT", 4), "");
  Write("EMPTY.TXT", "");
  EXPECT_EQ(CountLines(dir_ + "EMPTY.TXT"), 1);
  EXPECT_EQ(CountLines(dir_ + "MISSING.TXT"), 0);
  Write("LONG.TXT", std::string(300, 'x') + "\r\nnext");
  auto lines = ReadTextFile(dir_ + "LONG.TXT", 14);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], "next");
}

TEST_F(DosTest, ExistingFilesAreFoundWithoutRegardToCase) {
  Write("info.1", "x");
  EXPECT_TRUE(FileExists(dir_ + "INFO.1"));
  EXPECT_EQ(ResolveExisting(dir_ + "INFO.1"), dir_ + "info.1");
  EXPECT_FALSE(FileExists(dir_ + "INFO.2"));
  EXPECT_FALSE(FileExists(""));
  mkdir((dir_ + "SUB").c_str(), 0755);
  EXPECT_FALSE(FileExists(dir_ + "SUB"));
  AppendLine(dir_ + "INFO.1", "more", false);
  EXPECT_EQ(Read("info.1"), "xmore\r\n");
}

TEST_F(DosTest, AppendLineCreatesDeletesFirstAndIgnoresAnEmptyName) {
  AppendLine(dir_ + "NEWS.TXT", "first", false);
  AppendLine(dir_ + "NEWS.TXT", "second", false);
  EXPECT_EQ(Read("NEWS.TXT"), "first\r\nsecond\r\n");
  AppendLine(dir_ + "NEWS.TXT", "only", true);
  EXPECT_EQ(Read("NEWS.TXT"), "only\r\n");
  AppendLine("", "nothing", false);
}

TEST_F(DosTest, RecordsReadAndWriteByNumber) {
  Write("R.DAT", std::string(8, '\0'));
  const char rec[4] = {'a', 'b', 'c', 'd'};
  WriteRecord(dir_ + "R.DAT", 3, 4, rec);
  EXPECT_EQ(FileSize(dir_ + "R.DAT"), 16u);
  EXPECT_EQ(Read("R.DAT"), std::string(12, '\0') + "abcd");
  char back[4] = {};
  ReadRecord(dir_ + "R.DAT", 3, 4, back);
  EXPECT_EQ(std::string(back, 4), "abcd");
}

TEST_F(DosTest, FailuresEndWithTheirRunTimeError) {
  char buf[4];
  EXPECT_EXIT(ReadRecord(dir_ + "NONE.DAT", 0, 4, buf), ::testing::ExitedWithCode(2),
              "Runtime error 002");
  Write("S.DAT", "abcdef");
  EXPECT_EXIT(ReadRecord(dir_ + "S.DAT", 1, 4, buf), ::testing::ExitedWithCode(100),
              "Runtime error 100");
  EXPECT_EXIT(ChangeDir(dir_ + "S.DAT"), ::testing::ExitedWithCode(3), "Runtime error 003");
}

TEST_F(DosTest, RunTimeErrorRunsTheExitChain) {
  static std::string marker;
  marker = dir_ + "CHAIN";
  ExitProcedure = [] { AppendLine(marker, "ran", false); };
  EXPECT_EXIT(DeleteFile(dir_ + "NOPE"), ::testing::ExitedWithCode(2), "Runtime error 002");
  ExitProcedure = nullptr;
  EXPECT_EQ(Read("CHAIN"), "ran\r\n");
}

TEST_F(DosTest, AtomicWriteReplacesInPlaceKeepingTheFoundName) {
  Write("info.3", "old");
  WriteFileAtomic(dir_ + "INFO.3", "new\r\n");
  EXPECT_EQ(Read("info.3"), "new\r\n");
  EXPECT_FALSE(FileExists(dir_ + "INFO.3") && ResolveExisting(dir_ + "INFO.3") != dir_ + "info.3");
  WriteFileAtomic(dir_ + "FRESH", "x");
  EXPECT_EQ(Read("FRESH"), "x");
}

// A file reached through links is replaced where the links lead: the links stay
// links, and whoever reads through them sees the new contents.
TEST_F(DosTest, AtomicWriteThroughALinkReplacesItsTarget) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // name -> target, in order made
    const char* Written;                                     // the name written to
    const char* Target;                                      // where the contents land
  } cases[] = {
      {"relative", {{"INFO.1", "nodes/info.txt"}}, "INFO.1", "nodes/info.txt"},
      {"absolute", {{"INFO.1", "@nodes/info.txt"}}, "INFO.1", "nodes/info.txt"},
      {"from the link's directory", {{"nodes/INFO.1", "../real/info.txt"}}, "nodes/INFO.1",
       "real/info.txt"},
      {"a chain of two", {{"nodes/hop", "../real/info.txt"}, {"INFO.1", "nodes/hop"}}, "INFO.1",
       "real/info.txt"},
      {"found without regard to case", {{"info.1", "nodes/info.txt"}}, "INFO.1", "nodes/info.txt"},
      {"dangling: the target is made", {{"INFO.1", "nodes/new.txt"}}, "INFO.1", "nodes/new.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::system(("rm -rf '" + dir_ + "'*").c_str());
    ASSERT_EQ(mkdir((dir_ + "nodes").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "real").c_str(), 0755), 0);
    Write("nodes/info.txt", "old");
    Write("real/info.txt", "old");
    std::vector<std::string> linkNames;
    for (const auto& [name, target] : c.Links) {
      const std::string to = target[0] == '@' ? dir_ + target.substr(1) : target;
      ASSERT_EQ(symlink(to.c_str(), (dir_ + name).c_str()), 0) << name;
      linkNames.push_back(name);
    }
    WriteFileAtomic(dir_ + c.Written, "new\r\n");
    EXPECT_EQ(Read(c.Target), "new\r\n");
    EXPECT_EQ(Read(c.Links.back().first), "new\r\n");  // through the links
    for (const std::string& name : linkNames) {
      struct stat st {};
      ASSERT_EQ(lstat((dir_ + name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
    }
    EXPECT_EQ(FollowLinks(dir_ + "nodes/info.txt"), dir_ + "nodes/info.txt");
  }
}

TEST_F(DosTest, LinksThatLoopEndWithTheSystemsError) {
  ASSERT_EQ(symlink("B", (dir_ + "A").c_str()), 0);
  ASSERT_EQ(symlink("A", (dir_ + "B").c_str()), 0);
  EXPECT_EXIT(WriteFileAtomic(dir_ + "A", "x"), ::testing::ExitedWithCode(ELOOP),
              "Runtime error 040");
}

TEST_F(DosTest, MasksMatchWithoutRegardToCase) {
  Write("a.xxx", "1");
  Write("B.XXX", "2");
  Write("keep.txt", "3");
  CopyFileTo(dir_ + "*.XXX", dir_ + "COPY.OUT");
  EXPECT_TRUE(Read("COPY.OUT") == "1" || Read("COPY.OUT") == "2");
  DeleteFiles(dir_ + "*.XXX");
  EXPECT_FALSE(FileExists(dir_ + "a.xxx"));
  EXPECT_FALSE(FileExists(dir_ + "B.XXX"));
  EXPECT_TRUE(FileExists(dir_ + "keep.txt"));
}

TEST_F(DosTest, FileDateIsTheModificationDay) {
  Write("D.DAT", "x");
  int y, m, d, ty, tm, td;
  ASSERT_TRUE(FileDate(dir_ + "D.DAT", y, m, d));
  Today(ty, tm, td);
  EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(ty, tm, td));
  EXPECT_FALSE(FileDate(dir_ + "NONE", y, m, d));
}

namespace {
std::string* CopyLines = nullptr;
}  // namespace

TEST_F(DosTest, CopyingTellsEachFileOnTheLocalScreen) {
  std::string terminal;
  CopyLines = &terminal;
  const OutputPorts saved = OutputPortsInUse();
  OutputPortsInUse() = OutputPorts{
      [](std::string_view) {},
      [] { return true; },
      [](std::string_view b) { CopyLines->append(b); },
      [] { return true; },
      [] { return false; },
      [] {},
      []() -> uint8_t { return 13; },
  };
  ResetRendererForTest();
  Write("ONE.XXX", "1");
  mkdir((dir_ + "OUT").c_str(), 0755);
  CopyFileTo(dir_ + "one.xxx", dir_ + "OUT/");
  CopyFileTo(dir_ + "ONE.XXX", dir_ + "TWO.XXX");
  OutputPortsInUse() = saved;
  CopyLines = nullptr;
  ScreenModel screen;
  screen.Feed(terminal);
  EXPECT_EQ(screen.RowText(1), "Copying " + dir_ + "ONE.XXX to " + dir_ + "OUT/ONE.XXX");
  EXPECT_EQ(screen.RowText(2), "Copying " + dir_ + "ONE.XXX to " + dir_ + "TWO.XXX");
  EXPECT_EQ(Read("OUT/ONE.XXX"), "1");
  EXPECT_EQ(Read("TWO.XXX"), "1");
  ResetRendererForTest();
}
