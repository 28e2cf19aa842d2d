#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/door.h"
#include "door/files/dos.h"
#include "door/screen/io.h"
#include "door/screen/screen_model.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/without_root.h"

namespace {

class DosTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { scratch_.Write(name, bytes); }
  std::string Read(const std::string& name) { return scratch_.Read(name); }
  ScratchDir scratch_{"glmr-dos"};
  std::string dir_ = scratch_.Path() + "/";
};

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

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
  EXPECT_EQ(CountLines(dir_ + "LONG.TXT"), 2);
  EXPECT_EQ(ReadLineAt(dir_ + "LONG.TXT", 1).size(), 255u);
  EXPECT_EQ(ReadLineAt(dir_ + "LONG.TXT", 2), "next");
}

TEST_F(DosTest, ExistingFilesAreFoundWithoutRegardToCase) {
  Write("info.1", "x\r\n");
  EXPECT_TRUE(FileExists(dir_ + "INFO.1"));
  EXPECT_EQ(ResolveExisting(dir_ + "INFO.1"), dir_ + "info.1");
  EXPECT_FALSE(FileExists(dir_ + "INFO.2"));
  EXPECT_FALSE(FileExists(""));
  mkdir((dir_ + "SUB").c_str(), 0755);
  EXPECT_FALSE(FileExists(dir_ + "SUB"));
  AppendLine(dir_ + "INFO.1", "more", false);
  EXPECT_EQ(Read("info.1"), "x\r\nmore\r\n");
}

TEST_F(DosTest, AppendLineCreatesDeletesFirstAndIgnoresAnEmptyName) {
  AppendLine(dir_ + "NEWS.TXT", "first", false);
  AppendLine(dir_ + "NEWS.TXT", "second", false);
  EXPECT_EQ(Read("NEWS.TXT"), "first\r\nsecond\r\n");
  AppendLine(dir_ + "NEWS.TXT", "only", true);
  EXPECT_EQ(Read("NEWS.TXT"), "only\r\n");
  // An empty name writes nothing anywhere: not in the current directory either.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(mkdir((dir_ + "HERE").c_str(), 0755), 0);
  ASSERT_EQ(chdir((dir_ + "HERE").c_str()), 0);
  AppendLine("", "nothing", false);
  AppendLine("", "nothing", true);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(Names(dir_ + "HERE"), std::vector<std::string>{});
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"HERE", "NEWS.TXT"}));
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

// Standard error's line names the operation and the file with the system's reason.
TEST_F(DosTest, RunTimeErrorsNameTheOperationAndTheFile) {
  char buf[4];
  Write("S.DAT", "abcdef");
  EXPECT_EXIT(ReadRecord(dir_ + "NONE.DAT", 0, 4, buf), ::testing::ExitedWithCode(2),
              "Runtime error 002 \\(open .*/NONE\\.DAT: No such file or directory\\)");
  EXPECT_EXIT(ReadRecord(dir_ + "S.DAT", 1, 4, buf), ::testing::ExitedWithCode(100),
              "Runtime error 100 \\(read .*/S\\.DAT: short read, 2 of 4 bytes\\)");
  EXPECT_EXIT(ChangeDir(dir_ + "S.DAT"), ::testing::ExitedWithCode(3),
              "Runtime error 003 \\(change directory to .*/S\\.DAT: Not a directory\\)");
  EXPECT_EXIT(DeleteFile(dir_ + "NOPE"), ::testing::ExitedWithCode(2),
              "Runtime error 002 \\(delete .*/NOPE: No such file or directory\\)");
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
    scratch_.Empty();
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

// Each step of the replacement failing for real: the old file stays byte for byte,
// no temporary file is left beside it, the run-time error names the file, and the
// exit chain runs.
TEST_F(DosTest, AtomicWriteThatFailsLeavesTheOldFileAlone) {
  enum class Step { MakeTemporary, Write, Rename };
  const struct {
    const char* Name;
    Step Failing;
    mode_t DirMode;
    int Code;
  } cases[] = {
      {"the temporary file cannot be made: a read-only directory", Step::MakeTemporary, 0555, 5},
      {"the write fails: the file size limit", Step::Write, 0755, 101},
      {"the rename fails: another user's file in a sticky directory", Step::Rename, 01777, 5},
  };
  const std::string old = "1\r\n3\r\nRIP NO\r\n" + std::string(200, 'o') + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only root can make a file of another user for the sticky directory to guard.
    if (c.Failing == Step::Rename && geteuid() != 0) continue;
    scratch_.Empty();
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // the unprivileged user comes in
    ASSERT_EQ(mkdir((dir_ + "host").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "marks").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ + "marks").c_str(), 0777), 0);
    Write("host/INFO.1", old);
    ASSERT_EQ(chmod((dir_ + "host/INFO.1").c_str(), 0666), 0);
    ASSERT_EQ(chmod((dir_ + "host").c_str(), c.DirMode), 0);
    static std::string marker;
    marker = dir_ + "marks/CHAIN";
    const std::string path = dir_ + "host/INFO.1";
    const Step failing = c.Failing;
    char code[4];
    std::snprintf(code, sizeof code, "%03d", c.Code);
    EXPECT_EXIT(
        {
          if (failing == Step::Write) {
            // As a full disk does: the write stops short (SIGXFSZ ignored as the kit does).
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 100;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(97);
          } else if (!LeaveRoot()) {
            std::_Exit(99);
          }
          ExitProcedure = [] { AppendLine(marker, "ran", false); };
          WriteFileAtomic(path, std::string(300, 'n'));
          std::_Exit(98);
        },
        ::testing::ExitedWithCode(c.Code), std::string("Runtime error ") + code + " \\(.*INFO\\.1");
    EXPECT_EQ(Read("host/INFO.1"), old);
    EXPECT_EQ(Names(dir_ + "host"), std::vector<std::string>{"INFO.1"});
    EXPECT_EQ(Read("marks/CHAIN"), "ran\r\n");
    ASSERT_EQ(chmod((dir_ + "host").c_str(), 0755), 0);
  }
}

// The new file has the old one's mode and group, so that the host's other users
// read it as before.
TEST_F(DosTest, AtomicWriteKeepsTheModeAndTheGroup) {
  const gid_t group = OtherGroupForFiles();
  if (group == gid_t(-1)) GTEST_SKIP() << "this user has no second group to give a file";
  Write("INFO.1", "old");
  const std::string path = dir_ + "INFO.1";
  ASSERT_TRUE(SetGroupAndMode(path, group, 0640));
  const std::string before = GroupAndMode(path);
  WriteFileAtomic(path, "new\r\n");
  EXPECT_EQ(GroupAndMode(path), before);
  EXPECT_EQ(Read("INFO.1"), "new\r\n");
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

namespace {

// The lines of a text as the whole-text reading split them: cut at a Ctrl-Z, CR LF
// or LF ends, one CR before the LF dropped, each line cut at 255, an empty text
// one empty line. The block readings must give exactly these.
std::vector<std::string> ReferenceLines(std::string text) {
  const size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  if (text.empty()) return {""};
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string::npos ? text.size() : lf;
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, std::min<size_t>(stop - start, 255)));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string EscapeForTest(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\x1a') out += "^Z";
    else out += c;
  }
  return out;
}

bool ReferenceHasLine(const std::string& text, const std::string& key) {
  for (const std::string& line : ReferenceLines(text))
    if (UpperStr(line) == UpperStr(key)) return true;
  return false;
}

struct CollectLines final : LineSink {
  std::vector<std::string> Lines;
  bool Line(std::string_view line) override {
    Lines.emplace_back(line);
    return true;
  }
};

// Texts whose lines fall on and around the 64 KiB boundary of the block reads: a
// filler of n bytes, then the interesting bytes.
std::string Filler(size_t n) {
  std::string text;
  while (text.size() + 21 <= n) text += "Filler Line Number 0\r\n";
  if (text.size() < n) text += std::string(n - text.size() - 1, 'f') + "\n";
  return text;
}

}  // namespace

TEST_F(DosTest, BlockReadingsGiveTheLinesOfTheWholeText) {
  const size_t kBlock = 65536;
  std::vector<std::string> texts = {
      "", "\r", "\n", "\r\n", "Ann", "Ann\r", "Ann\r\r\n", "Ann\n\nBob", "\x1a", "\x1a" "Ann\r\n",
      "Ann\r\nBob\x1a" "Cid\r\n", std::string(300, 'x') + "\r\nnext", "a\rb\r\nc\n\r\n",
  };
  // The line "Zed Last" (and its line end) at every offset around the first block's end.
  for (size_t at = kBlock - 12; at <= kBlock + 2; ++at) {
    texts.push_back(Filler(at) + "Zed Last\r\nAfter\r\n");
    texts.push_back(Filler(at) + "Zed Last");
    texts.push_back(Filler(at) + "zed last\r");
  }
  // Long lines running over the boundary, one the key's start, one past the cut.
  texts.push_back(Filler(kBlock - 100) + "Zed Last" + std::string(300, 'y') + "\r\nZed Last\r\n");
  texts.push_back(Filler(kBlock - 3) + std::string(2 * kBlock, 'z') + "\nZed Last\n");
  texts.push_back(Filler(kBlock - 5) + "Zed\x1a" "Last\r\nZed Last\r\n");
  texts.push_back(std::string(255, 'K') + "\r\n" + std::string(256, 'K') + "\r\n");
  const std::vector<std::string> keys = {"", "Zed Last", "ZED LAST", "Zed", "Last", "ann", "Bob",
                                         "Cid", "Ann\r", "After", "next", "b", std::string(255, 'k'),
                                         std::string(256, 'K'), "x"};
  for (size_t i = 0; i < texts.size(); ++i) {
    Write("T.TXT", texts[i]);
    CollectLines lines;
    ScanLines(dir_ + "T.TXT", lines);
    EXPECT_EQ(lines.Lines, ReferenceLines(texts[i])) << "text " << i;
    for (const std::string& key : keys)
      EXPECT_EQ(TextFileHasLine(dir_ + "T.TXT", key), ReferenceHasLine(texts[i], key))
          << "text " << i << ", key \"" << key << "\"";
  }
}

TEST_F(DosTest, BlockReadingsOfWhatIsNoTextFile) {
  CollectLines lines;
  ScanLines(dir_ + "MISSING.TXT", lines);
  EXPECT_TRUE(lines.Lines.empty());
  EXPECT_FALSE(TextFileHasLine(dir_ + "MISSING.TXT", "Ann"));
  mkdir((dir_ + "DIR.TXT").c_str(), 0755);
  ScanLines(dir_ + "DIR.TXT", lines);
  EXPECT_TRUE(lines.Lines.empty());
  EXPECT_FALSE(TextFileHasLine(dir_ + "DIR.TXT", "Ann"));
  // A FIFO is looked at, not waited on.
  ASSERT_EQ(mkfifo((dir_ + "FIFO.TXT").c_str(), 0600), 0);
  EXPECT_FALSE(TextFileHasLine(dir_ + "FIFO.TXT", "Ann"));
  Write("ann.txt", "Bob\r\nAnn\r\n");
  EXPECT_TRUE(TextFileHasLine(dir_ + "ANN.TXT", "ANN"));  // found without regard to case
}

TEST_F(DosTest, AFileFoundUnderAnotherCaseThatIsGoneIsMadeAgainUnderTheNameAsGiven) {
  Write("news.txt", "one\r\n");
  AppendLine(dir_ + "NEWS.TXT", "two", false);
  EXPECT_EQ(Read("news.txt"), "one\r\ntwo\r\n");
  AppendLine(dir_ + "NEWS.TXT", "fresh", true);  // replaced under its own name
  EXPECT_EQ(Read("news.txt"), "fresh\r\n");
  DeleteFile(dir_ + "NEWS.TXT");
  EXPECT_FALSE(FileExists(dir_ + "news.txt"));
  AppendLine(dir_ + "NEWS.TXT", "three", false);
  EXPECT_EQ(Read("NEWS.TXT"), "three\r\n");
  EXPECT_FALSE(FileExists(dir_ + "news.txt") && ResolveExisting(dir_ + "NEWS.TXT") != dir_ + "NEWS.TXT");
  // The name as given wins over another case of it.
  Write("both.txt", "lower");
  Write("BOTH.TXT", "upper\r\n");
  AppendLine(dir_ + "BOTH.TXT", "", false);
  EXPECT_EQ(Read("BOTH.TXT"), "upper\r\n\r\n");
  EXPECT_EQ(Read("both.txt"), "lower");
}

namespace {

// The lines of a file in the fixture's directory, as ScanLines gives them.
std::vector<std::string> LinesOf(const std::string& dir, const std::string& name) {
  CollectLines lines;
  ScanLines(dir + name, lines);
  return lines.Lines;
}

// A directory read as on a 32-bit build meeting a 64-bit directory cookie, in place
// of readdir while the guard lives.
struct OverflowingDirectoryReads {
  OverflowingDirectoryReads() {
    ReadDirectoryEntry = [](DIR*) -> struct dirent* {
      errno = EOVERFLOW;
      return nullptr;
    };
  }
  ~OverflowingDirectoryReads() { ReadDirectoryEntry = readdir; }
};

}  // namespace

TEST_F(DosTest, AppendedLineIsALineOfItsOwnHoweverTheFileEnds) {
  const std::string block(65536, 'x');  // one read block of the file layer
  const struct {
    const char* Name;
    std::string Before;  // the file as found
    std::string After;   // after "Zed" is appended
    std::vector<std::string> Text;  // its lines before the append, as a reader gives them
  } cases[] = {
      {"empty", "", "Zed\r\n", {}},
      {"ordinary", "Amy\r\n", "Amy\r\nZed\r\n", {"Amy"}},
      {"bare LF", "Amy\n", "Amy\nZed\r\n", {"Amy"}},
      {"no last line end", "Amy", "Amy\r\nZed\r\n", {"Amy"}},
      {"a lone CR last", "Amy\r", "Amy\r\nZed\r\n", {"Amy"}},
      {"Ctrl-Z last", "Amy\r\n\x1a", "Amy\r\nZed\r\n", {"Amy"}},
      {"Ctrl-Z right after the last line", "Amy\x1a", "Amy\r\nZed\r\n", {"Amy"}},
      {"only a Ctrl-Z", "\x1a", "Zed\r\n", {}},
      {"Ctrl-Z padding", "Amy\r\n\x1a\x1a\x1a", "Amy\r\nZed\r\n\x1a\x1a\x1a", {"Amy"}},
      {"bytes after the Ctrl-Z", "Amy\r\n\x1aold\r\n", "Amy\r\nZed\r\n\x1aold\r\n", {"Amy"}},
      {"a Ctrl-Z inside", "Amy\x1a" "Bob\x1a", "Amy\r\nZed\r\n\x1a" "Bob\x1a", {"Amy"}},
      {"Ctrl-Z after a full block", block + "\x1a", block + "\r\nZed\r\n", {block.substr(0, 255)}},
      {"no line end after a full block", block, block + "\r\nZed\r\n", {block.substr(0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("GLMR.DAT", c.Before);
    AppendLine(dir_ + "GLMR.DAT", "Zed", false);
    EXPECT_EQ(Read("GLMR.DAT"), c.After);
    std::vector<std::string> expected = c.Text;
    expected.push_back("Zed");
    EXPECT_EQ(LinesOf(dir_, "GLMR.DAT"), expected);
    EXPECT_TRUE(TextFileHasLine(dir_ + "GLMR.DAT", "ZED"));
    // A second line follows the first.
    AppendLine(dir_ + "GLMR.DAT", "Ann", false);
    expected.push_back("Ann");
    EXPECT_EQ(LinesOf(dir_, "GLMR.DAT"), expected);
    EXPECT_TRUE(TextFileHasLine(dir_ + "GLMR.DAT", "ANN"));
  }
}

// Nodes append at the same time to a file whose text ends in a Ctrl-Z: every line of
// every node arrives whole and before the end of the text, none twice.
TEST_F(DosTest, ManyNodesAppendAtOnceToAFileEndingInCtrlZ) {
  Write("LOGNOW.TXT", "head\r\n\x1a");
  constexpr int kNodes = 8, kLines = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char byte;
      (void)!read(go[0], &byte, 1);  // all start together when the pipe closes
      for (int i = 0; i < kLines; ++i)
        AppendLine(dir_ + "LOGNOW.TXT", "node " + std::to_string(node) + " item " + std::to_string(i), false);
      _exit(0);
    }
    nodes.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> lines = LinesOf(dir_, "LOGNOW.TXT");
  ASSERT_EQ(lines.size(), size_t(1 + kNodes * kLines)) << Read("LOGNOW.TXT");
  EXPECT_EQ(lines[0], "head");
  std::set<std::string> want;
  for (int node = 0; node < kNodes; ++node)
    for (int i = 0; i < kLines; ++i) want.insert("node " + std::to_string(node) + " item " + std::to_string(i));
  EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.end()), want);
  EXPECT_EQ(Read("LOGNOW.TXT").find('\x1a'), std::string::npos);
}

// The host's lognow.txt is there under another case; with the directory unreadable
// each lookup that would scan for it stops with the read's error, and no second
// LOGNOW.TXT is made beside it.
TEST_F(DosTest, AFailedDirectoryReadStopsTheLookupInsteadOfMakingASecondFile) {
  Write("lognow.txt", "old\r\n");
  const std::string news = dir_ + "LOGNOW.TXT";
  const int code = DosErrorFromErrno(EOVERFLOW);
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code);
  const std::string text = std::string("Runtime error ") + number + ".*read the directory " + dir_;
  {
    OverflowingDirectoryReads failing;
    EXPECT_EXIT(AppendLine(news, "new", false), ::testing::ExitedWithCode(code), text);
    EXPECT_EXIT(FileExists(news), ::testing::ExitedWithCode(code), text);
    EXPECT_EXIT(ResolveExisting(news), ::testing::ExitedWithCode(code), text);
    EXPECT_EXIT(DeleteFiles(dir_ + "*.TXT"), ::testing::ExitedWithCode(code), text);
  }
  EXPECT_FALSE(std::ifstream(news).good()) << "a second file was made";
  EXPECT_EQ(ResolveExisting(news), dir_ + "lognow.txt");
}

namespace {

struct CollectRecords final : RecordSink {
  size_t Size = 0;
  std::vector<std::string> Records;
  void Record(const uint8_t* bytes) override {
    Records.emplace_back(reinterpret_cast<const char*>(bytes), Size);
  }
};

}  // namespace

TEST_F(DosTest, RecordScanGivesEveryWholeRecordInOrder) {
  // 130 records of 539 bytes run over the 64 KiB of one read; a partial one trails.
  std::string bytes;
  for (int n = 0; n < 130; ++n) bytes += std::string(539, char('A' + n % 26));
  Write("M.DAT", bytes + "partial");
  CollectRecords records;
  records.Size = 539;
  ScanRecords(dir_ + "m.dat", 539, records);
  ASSERT_EQ(records.Records.size(), 130u);
  for (int n = 0; n < 130; ++n)
    EXPECT_EQ(records.Records[size_t(n)], bytes.substr(size_t(n) * 539, 539)) << n;
  EXPECT_EXIT(ScanRecords(dir_ + "NONE.DAT", 44, records), ::testing::ExitedWithCode(2), "Runtime error 002");
  mkdir((dir_ + "SUB.DAT").c_str(), 0755);
  EXPECT_EXIT(ScanRecords(dir_ + "SUB.DAT", 44, records), ::testing::ExitedWithCode(5), "Runtime error 005");
}

// Reading records needs no write access: a read-only file is read and scanned by a
// user who may not write it, while a write to it stops with access denied.
TEST_F(DosTest, ReadOnlyRecordFileIsReadButNotWritten) {
  Write("R.DAT", std::string(44, 'a') + std::string(44, 'b'));
  ASSERT_EQ(chmod((dir_ + "R.DAT").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const std::string path = dir_ + "R.DAT";
  EXPECT_EQ(ExitStatusWithoutRoot([&] {
              CollectRecords records;
              records.Size = 44;
              ScanRecords(path, 44, records);
              char record[44];
              ReadRecord(path, 1, 44, record);
              const bool read = records.Records.size() == 2 && record[0] == 'b' &&
                                FileSize(path) == 88;
              std::_Exit(read ? 0 : 1);
            }),
            0);
  EXPECT_EQ(ExitStatusWithoutRoot([&] {
              char record[44] = {};
              WriteRecord(path, 0, 44, record);
            }),
            5);
  EXPECT_EQ(ExitStatusWithoutRoot([&] {
              char record[44];
              ReadRecord(path, 0, 44, record, RecordRead::ForUpdate);
            }),
            5);
  EXPECT_EQ(Read("R.DAT"), std::string(44, 'a') + std::string(44, 'b'));
}

TEST_F(DosTest, BlockSearchAgreesWithTheLineRulesOnSmallTexts) {
  // Texts and keys over a few letters in both cases, CR, LF and Ctrl-Z, drawn from a
  // fixed seed, short and long enough for the sixteen-byte steps: the search must
  // give what comparing the lines gives, for drawn keys and for the texts' own lines.
  std::mt19937 pick(14);
  const std::string alphabet = "aAnN\r\n\r\n\x1a";
  auto draw = [&](size_t most, const std::string& from) {
    std::string s(std::uniform_int_distribution<size_t>(0, most)(pick), ' ');
    for (char& c : s) c = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(pick)];
    return s;
  };
  for (int round = 0; round < 600; ++round) {
    const std::string text = draw(round % 2 ? 24 : 90, round % 3 ? alphabet : "aAnN\r\n\r\n");
    Write("R.TXT", text);
    std::vector<std::string> keys = ReferenceLines(text);
    for (int k = 0; k < 6; ++k) keys.push_back(draw(round % 2 ? 4 : 20, "aAnN\r"));
    for (std::string& key : keys) {
      if (std::uniform_int_distribution<int>(0, 1)(pick)) key = UpperStr(key);
      EXPECT_EQ(TextFileHasLine(dir_ + "R.TXT", key), ReferenceHasLine(text, key))
          << EscapeForTest(text) << " / " << EscapeForTest(key);
    }
  }
}
