/*
 * Checks that the host's 14-line drop file is read into Drop and the kit's global settings, and
 * written back from them. Rules for single lines are tried directly on InterpretDropLines and
 * BuildDropLines, while file names, line ends and short files go through ReadDropFile and
 * WriteDropFile in a scratch directory. Those globals outlive a test, so the fixture resets them
 * before and after, and the table loops reset again between rows. Timer results are exact because
 * the clock moves only when a test advances it. Endings of the program happen in a child process,
 * and the parent then inspects the files left on disk.
 */
#include "host/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ostream>
#include <fstream>
#include <iterator>
#include <string>

#include "door/door.h"
#include "host/colour_codes.h"
#include "host/host_test_support.h"
#include "tests/support/standing_clock.h"
#include "tests/support/without_root.h"

namespace {

using DropLines = std::array<std::string, 14>;

// The kit's settings as a visit starts, before the drop file is read.
void ResetKitSettings() {
  // MinutesLeft and GraphicsMode start at values an empty drop file does not give (120 against 0,
  // and 1 against 0). A reader that skipped a missing line instead of storing its default would
  // therefore be caught.
  NodeNumber = 1;
  DropFileDir.clear();
  ComPort = 0;
  ConnectSpeed = 0;
  LockedSpeed = 0;
  DeviceType = 2;
  MinutesLeft = 120;
  MaxMinutes = 120;
  GraphicsMode = 1;
  DoorSetUserName("");
  DoorSetFirstName("");
  DoorSetLastName("");
}

// Fixture that puts the global state back around each test and points the kit at the scratch
// directory.
class DropFileTest : public HostDirTest {
 protected:
  // DropFileDir is set last because ResetKitSettings clears it. The base class comes first so that
  // its clock is in place before InitHostLink runs.
  void SetUp() override {
    HostDirTest::SetUp();
    ResetKitSettings();
    InitHostLink();
    DropFileDir = dir_;
  }
  // The globals are restored while the hand-moved clock is still installed; the base class then
  // removes the clock and returns to the starting directory.
  void TearDown() override {
    ResetKitSettings();
    InitHostLink();
    HostDirTest::TearDown();
  }
  // The ending follows the last line too, so a caller that wants an unfinished last line has to
  // cut it off itself.
  static std::string Joined(const DropLines& lines, const char* ending) {
    std::string text;
    for (const std::string& line : lines) text += line + ending;
    return text;
  }
};

const DropLines kFullLines = {
    "7",      "3",          "RIP NO", "fairy yes", "30",     "`2bob SMITH", "bob",
    "smith",  "2",          "38400",  "115200",    "FOSSIL", "TRUE",        "CLEAN MODE ON",
};

// What the reader keeps of the lines, with an empty file's values as the defaults.
struct ReadValues {
  uint16_t RecordNumber = 0;
  int8_t GraphicsMode = 0;
  bool Rip = false;
  bool Fairy = false;
  int32_t MinutesLeft = 0;
  int16_t EntryMinutes = 0;
  uint8_t ComPort = 0;
  int32_t ConnectSpeed = 0;
  int32_t LockedSpeed = 0;
  bool Fossil = true;
  bool HostStatus = false;
  bool CleanMode = true;
};

// Gathers the values from the two places the reader stores them, the Drop record and the kit's
// globals, so that one comparison covers both.
ReadValues Kept() {
  ReadValues v;
  v.RecordNumber = Drop.RecordNumber;
  v.GraphicsMode = GraphicsMode;
  v.Rip = Drop.Rip;
  v.Fairy = Drop.Fairy;
  v.MinutesLeft = MinutesLeft;
  v.EntryMinutes = Drop.EntryMinutes;
  v.ComPort = ComPort;
  v.ConnectSpeed = ConnectSpeed;
  v.LockedSpeed = LockedSpeed;
  v.Fossil = Drop.Fossil;
  v.HostStatus = Drop.HostStatus;
  v.CleanMode = Drop.CleanMode;
  return v;
}

// Compares the whole set, not just the field under test, so a line that also disturbs a
// neighbour's value fails. The label names the table row in the failure message.
void ExpectKept(const ReadValues& want, const std::string& label) {
  const ReadValues got = Kept();
  EXPECT_EQ(got.RecordNumber, want.RecordNumber) << label;
  EXPECT_EQ(got.GraphicsMode, want.GraphicsMode) << label;
  EXPECT_EQ(got.Rip, want.Rip) << label;
  EXPECT_EQ(got.Fairy, want.Fairy) << label;
  EXPECT_EQ(got.MinutesLeft, want.MinutesLeft) << label;
  EXPECT_EQ(got.EntryMinutes, want.EntryMinutes) << label;
  EXPECT_EQ(got.ComPort, want.ComPort) << label;
  EXPECT_EQ(got.ConnectSpeed, want.ConnectSpeed) << label;
  EXPECT_EQ(got.LockedSpeed, want.LockedSpeed) << label;
  EXPECT_EQ(got.Fossil, want.Fossil) << label;
  EXPECT_EQ(got.HostStatus, want.HostStatus) << label;
  EXPECT_EQ(got.CleanMode, want.CleanMode) << label;
}

// Sets one line at a time and leaves the other 13 empty, so a row's result comes from that line's
// rule alone.
TEST_F(DropFileTest, EachLineIsInterpretedByItsRule) {
  struct Case {
    const char* Name;
    int Line;  // 1-based; 0 for none
    const char* Text;
    // Starts from the empty-file values and changes only what this line should alter. A plain
    // function pointer is enough because the lambdas capture nothing.
    void (*Expect)(ReadValues&);
  };
  const Case cases[] = {
      {"all empty", 0, "", [](ReadValues&) {}},
      {"record 12abc", 1, "12abc", [](ReadValues& v) { v.RecordNumber = 12; }},
      {"record low 16 bits", 1, "70000", [](ReadValues& v) { v.RecordNumber = 70000 - 65536; }},
      {"record held at 32 bits", 1, "99999999999", [](ReadValues& v) { v.RecordNumber = 0xFFFF; }},
      {"record -1", 1, "-1", [](ReadValues& v) { v.RecordNumber = 0xFFFF; }},
      {"display 3 is colour", 2, "3", [](ReadValues& v) { v.GraphicsMode = 1; }},
      {"display 03 is colour", 2, "03", [](ReadValues& v) { v.GraphicsMode = 1; }},
      {"display 2 is plain", 2, "2", [](ReadValues&) {}},
      {"display 4 is plain", 2, "4", [](ReadValues&) {}},
      {"rip yes lower case", 3, "rip yes", [](ReadValues& v) { v.Rip = true; }},
      {"rip YES anywhere", 3, "EYESORE", [](ReadValues& v) { v.Rip = true; }},
      {"rip no", 3, "RIP NO", [](ReadValues&) {}},
      {"fairy yes", 4, "FAIRY YES", [](ReadValues& v) { v.Fairy = true; }},
      {"minutes", 5, "45", [](ReadValues& v) { v.MinutesLeft = 45; v.EntryMinutes = 45; }},
      {"minutes wide", 5, "40000",
       [](ReadValues& v) { v.MinutesLeft = 40000; v.EntryMinutes = 40000 - 65536; }},
      {"minutes held", 5, "99999999999",
       [](ReadValues& v) { v.MinutesLeft = INT32_MAX; v.EntryMinutes = -1; }},
      {"port", 9, "2", [](ReadValues& v) { v.ComPort = 2; }},
      {"port low 8 bits", 9, "258", [](ReadValues& v) { v.ComPort = 2; }},
      {"connect speed", 10, "38400", [](ReadValues& v) { v.ConnectSpeed = 38400; }},
      {"connect speed held", 10, "99999999999", [](ReadValues& v) { v.ConnectSpeed = INT32_MAX; }},
      {"locked speed", 11, "115200", [](ReadValues& v) { v.LockedSpeed = 115200; }},
      {"internal", 12, "internal", [](ReadValues& v) { v.Fossil = false; }},
      {"blank before INTERNAL", 12, " INTERNAL", [](ReadValues&) {}},
      {"fossil", 12, "FOSSIL", [](ReadValues&) {}},
      {"status word", 13, "true", [](ReadValues& v) { v.HostStatus = true; }},
      {"status negative", 13, "FALSE", [](ReadValues&) {}},
      {"status other", 13, "TRUE ", [](ReadValues&) {}},
      {"clean mode off", 14, "clean mode off", [](ReadValues& v) { v.CleanMode = false; }},
      {"clean mode on", 14, "CLEAN MODE ON", [](ReadValues&) {}},
  };
  for (const Case& c : cases) {
    ResetKitSettings();
    InitHostLink();
    DropLines lines;
    if (c.Line > 0) lines[c.Line - 1] = c.Text;
    InterpretDropLines(lines);
    ReadValues want;
    c.Expect(want);
    ExpectKept(want, c.Name);
  }
}

// Takes one complete file through the real read, covering what the single-line table leaves out:
// the paths, the names, the timer and the return value.
TEST_F(DropFileTest, FullFileFeedsTheKit) {
  Write("INFO.1", Joined(kFullLines, "\r\n"));
  EXPECT_TRUE(ReadDropFile());
  EXPECT_TRUE(Drop.DropFileRead);
  EXPECT_EQ(Drop.DropFilePath, dir_ + "INFO.1");
  EXPECT_EQ(Drop.PlayerFilePath, dir_ + "PLAYER.DAT");
  ReadValues want;
  want.RecordNumber = 7;
  want.GraphicsMode = 1;
  want.Fairy = true;
  want.MinutesLeft = 30;
  want.EntryMinutes = 30;
  want.ComPort = 2;
  want.ConnectSpeed = 38400;
  want.LockedSpeed = 115200;
  want.HostStatus = true;
  ExpectKept(want, "full");
  EXPECT_EQ(DeviceType, 2);
  EXPECT_EQ(DoorFirstName(), "Bob");
  EXPECT_EQ(DoorLastName(), "Smith");
  // "`2" turns into the kit's own colour code, and the first letter after it is still raised while
  // the rest is lowered. The literal is split because C and the digits after it would otherwise be
  // taken as part of the hex escape.
  EXPECT_EQ(DoorUserName(), "\x10" "C02Bob smith");
  EXPECT_EQ(TimerSecondsLeft(Drop.VisitTimer), 30 * 60);
}

// Varies only the line ends and the tail of the file. The checks favour late lines (8, 11, 13 and
// 14), where a miscounted line end would show up as a shifted value.
TEST_F(DropFileTest, FileFormsGiveTheSameValues) {
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"crlf", Joined(kFullLines, "\r\n")},
      {"lf only", Joined(kFullLines, "\n")},
      {"ctrl-z after the last line", Joined(kFullLines, "\r\n") + "\x1a" "junk\r\n"},
      {"no final line end", Joined(kFullLines, "\r\n").substr(0, Joined(kFullLines, "\r\n").size() - 2)},
      {"extra lines ignored", Joined(kFullLines, "\r\n") + "15\r\n16\r\n"},
  };
  for (const auto& c : cases) {
    ResetKitSettings();
    InitHostLink();
    // Needed again in each round, since ResetKitSettings has just emptied it.
    DropFileDir = dir_;
    Write("INFO.1", c.Bytes);
    ReadDropFile();
    EXPECT_EQ(Drop.RecordNumber, 7) << c.Name;
    EXPECT_EQ(DoorLastName(), "Smith") << c.Name;
    EXPECT_EQ(LockedSpeed, 115200) << c.Name;
    EXPECT_TRUE(Drop.HostStatus) << c.Name;
    EXPECT_TRUE(Drop.CleanMode) << c.Name;
  }
}

// Only three lines count here. The fairy flag and the minutes stand after the Ctrl-Z, so both take
// the empty-line values, and MinutesLeft drops from 120 to 0.
TEST_F(DropFileTest, CtrlZEndsTheFileEarly) {
  Write("INFO.1", "9\r\n3\r\nRIP YES\r\n\x1a" "FAIRY YES\r\n30\r\n");
  ReadDropFile();
  EXPECT_EQ(Drop.RecordNumber, 9);
  EXPECT_TRUE(Drop.Rip);
  EXPECT_FALSE(Drop.Fairy);
  EXPECT_EQ(MinutesLeft, 0);
}

TEST_F(DropFileTest, LongLinesAreCutAt255) {
  // "YES" past the 255th character is not seen, and the rest of the line is not a line.
  Write("INFO.1", "5\r\n3\r\n" + std::string(255, 'x') + "YES\r\nFAIRY YES\r\n10\r\n");
  ReadDropFile();
  EXPECT_FALSE(Drop.Rip);
  EXPECT_TRUE(Drop.Fairy);
  EXPECT_EQ(MinutesLeft, 10);
}

TEST_F(DropFileTest, FiveLineFileKeepsDefaultsAndWritesAll14) {
  Write("INFO.1", "3\r\n3\r\nRIP YES\r\nFAIRY NO\r\n60\r\n");
  ComPort = 4;  // the door's own value is replaced by the empty line 9
  ReadDropFile();
  EXPECT_EQ(Drop.RecordNumber, 3);
  EXPECT_EQ(GraphicsMode, 1);
  EXPECT_TRUE(Drop.Rip);
  EXPECT_EQ(MinutesLeft, 60);
  EXPECT_EQ(DoorUserName(), "");
  EXPECT_EQ(ComPort, 0);
  EXPECT_EQ(ConnectSpeed, 0);
  EXPECT_TRUE(Drop.Fossil);
  EXPECT_TRUE(Drop.CleanMode);
  WriteDropFile();
  EXPECT_EQ(Read("INFO.1"),
            "3\r\n2\r\nRIP YES\r\nFAIRY NO\r\n60\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n"
            "FOSSIL\r\nFALSE\r\nCLEAN MODE ON\r\n");
}

TEST_F(DropFileTest, InternalDriverSelectsTheBuiltInSerialDriver) {
  DropLines lines;
  lines[11] = "internal";
  Write("INFO.1", Joined(lines, "\r\n"));
  EXPECT_FALSE(ReadDropFile());
  EXPECT_EQ(DeviceType, 1);
}

TEST_F(DropFileTest, LowerCaseFileIsFoundAndWrittenBackInPlace) {
  Write("info.1", "21\r\n");
  ReadDropFile();
  EXPECT_EQ(Drop.RecordNumber, 21);
  EXPECT_EQ(Drop.DropFilePath, dir_ + "info.1");
  // The write goes to the path the read stored in DropFilePath. Rebuilding the name instead would
  // leave a second, upper-case file beside the host's own.
  WriteDropFile();
  EXPECT_FALSE(Exists("INFO.1"));
  EXPECT_EQ(Read("info.1").substr(0, 4), "21\r\n");
}

TEST_F(DropFileTest, PathsAreAbsoluteWhenTheDirectoryIsEmpty) {
  // With no directory given, the paths must be completed from the working directory at the time of
  // the read. A relative path would make the later write-back land in "/". The base fixture
  // returns to the starting directory afterwards.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  DropFileDir.clear();
  Write("INFO.1", "4\r\n");
  ReadDropFile();
  EXPECT_EQ(Drop.DropFilePath, dir_ + "INFO.1");
  EXPECT_EQ(Drop.PlayerFilePath, dir_ + "PLAYER.DAT");
  // The visit changes directory before the exit writes the file back.
  ASSERT_EQ(chdir("/"), 0);
  WriteDropFile();
  EXPECT_EQ(Read("INFO.1").substr(0, 3), "4\r\n");
}

TEST_F(DropFileTest, WrittenBackByteForByte) {
  Write("INFO.1", Joined(kFullLines, "\r\n"));
  ReadDropFile();
  // 30 minutes are 1800 seconds; less 630 that leaves 1170, or 19.5 minutes, written as 19. The
  // flag changed next shows that current state is written, not a copy of what was read.
  AdvanceSeconds(10 * 60 + 30);
  SetFairy(false);
  WriteDropFile();
  EXPECT_EQ(Read("INFO.1"),
            "7\r\n2\r\nRIP NO\r\nFAIRY NO\r\n19\r\n\x10" "C02Bob smith\r\nBob\r\nSmith\r\n2\r\n"
            "38400\r\n115200\r\nFOSSIL\r\nTRUE\r\nCLEAN MODE ON\r\n");
}

// The opposite direction to the table of reading rules: each row changes one piece of state and
// looks at the one line it should affect. Settings left by an earlier row therefore do no harm.
TEST_F(DropFileTest, BuiltLinesFollowTheState) {
  const struct {
    const char* Name;
    void (*Set)();
    int Line;
    const char* Text;
  } cases[] = {
      {"plain text", [] { GraphicsMode = 0; }, 2, "1"},
      {"colour", [] { GraphicsMode = 1; }, 2, "2"},
      {"raised level", [] { GraphicsMode = 2; }, 2, "3"},
      {"rip", [] { SetRip(true); }, 3, "RIP YES"},
      {"fairy gift", [] { SetFairy(true); }, 4, "FAIRY YES"},
      {"internal", [] { SetFossil(false); }, 12, "INTERNAL"},
      {"status", [] { SetHostStatus(true); }, 13, "TRUE"},
      {"clean off", [] { SetCleanMode(false); }, 14, "CLEAN MODE OFF"},
      {"record", [] { Drop.RecordNumber = 65535; }, 1, "65535"},
      {"port", [] { ComPort = 255; }, 9, "255"},
      {"negative speed", [] { LockedSpeed = -5; }, 11, "-5"},
  };
  for (const auto& c : cases) {
    InitHostLink();
    // This setting belongs to the kit, not to Drop, so it is set by hand before each row.
    GraphicsMode = 1;
    c.Set();
    EXPECT_EQ(BuildDropLines()[c.Line - 1], c.Text) << c.Name;
  }
}

// Part minutes are dropped and the result does not go below 0, even after 45 minutes of a
// 30-minute visit. For the huge value the timer holds 2147483647 seconds, and dividing by 60 gives
// 35791394.
TEST_F(DropFileTest, MinutesWrittenBackAreThoseLeftOnTheVisitTimer) {
  const struct {
    const char* Minutes;
    int64_t Elapsed;
    const char* Written;
  } cases[] = {
      {"30", 10 * 60 + 30, "19"},
      {"30", 0, "30"},
      {"30", 30 * 60, "0"},
      {"30", 45 * 60, "0"},
      {"-5", 0, "0"},
      {"99999999999", 0, "35791394"},  // held at 32 bits of seconds
  };
  for (const auto& c : cases) {
    InitHostLink();
    DropLines lines;
    lines[4] = c.Minutes;
    InterpretDropLines(lines);
    AdvanceSeconds(c.Elapsed);
    EXPECT_EQ(BuildDropLines()[4], c.Written) << c.Minutes << " after " << c.Elapsed;
  }
}

TEST_F(DropFileTest, FlagAccessorsReadAndWriteTheDropInfo) {
  SetRip(true);
  SetFairy(true);
  SetFossil(false);
  SetHostStatus(true);
  SetCleanMode(false);
  SetRecordLoaded(true);
  SetEntryMinutes(-7);
  // Looks at both the getter and the field, because a getter and setter that shared the same wrong
  // field would still agree with each other.
  EXPECT_TRUE(Rip() && Drop.Rip);
  EXPECT_TRUE(Fairy() && Drop.Fairy);
  EXPECT_TRUE(!Fossil() && !Drop.Fossil);
  EXPECT_TRUE(HostStatus() && Drop.HostStatus);
  EXPECT_TRUE(!CleanMode() && !Drop.CleanMode);
  EXPECT_TRUE(RecordLoaded() && Drop.RecordLoaded);
  EXPECT_EQ(EntryMinutes(), -7);
  // Must bring every flag changed above back to its default, including the two that default to
  // true.
  InitHostLink();
  EXPECT_FALSE(Rip() || Fairy() || HostStatus() || RecordLoaded());
  EXPECT_TRUE(Fossil() && CleanMode());
  EXPECT_EQ(Drop.PlayerFilePath, "PLAYER.DAT");
  EXPECT_EQ(Drop.RecordNumber, 1);
}

TEST_F(DropFileTest, InitInstallsTheColourHooks) {
  // SetUp has already installed the hooks, so they are cleared first; otherwise the checks would
  // pass even if InitHostLink did nothing.
  DoorCharHook = nullptr;
  DoorNameHook = nullptr;
  PendingBacktick = 1;
  InitHostLink();
  EXPECT_EQ(DoorCharHook, &TranslateColourChar);
  EXPECT_EQ(DoorNameHook, &TranslateColourCodes);
  EXPECT_EQ(PendingBacktick, 0);
}

}  // namespace

namespace {

TEST_F(DropFileTest, NodeZeroIsALocalRunWithInfo0) {
  // Starts as not local, so that the true seen below can only come from the read with node 0.
  DoorSetLocal(false);
  NodeNumber = 0;
  Write("INFO.0", "8\r\n");
  ReadDropFile();
  EXPECT_TRUE(DoorIsLocal());
  EXPECT_EQ(Drop.DropFilePath, dir_ + "INFO.0");
  EXPECT_EQ(Drop.RecordNumber, 8);
  // ResetKitSettings does not cover this setting, so the test puts it back itself.
  DoorSetLocal(false);
}

// What ExitHook does with the drop file at the end of the run.
void WriteBackAtExit() {
  // Without this condition, a run that ended before any drop file was read would write default
  // values over the host's file.
  if (Drop.DropFileRead) WriteDropFile();
}

using DropFileDeathTest = DropFileTest;

TEST_F(DropFileDeathTest, MissingFileEndsBeforeAnythingIsReadOrWritten) {
  Write("PLAYER.DAT", std::string(236, 'p'));
  const std::string log = dir_ + "GLMR.LOG";
  // The statement runs in a child process, so the log path and exit procedure set inside do not
  // reach later tests. The disk is shared, which lets the parent check below that nothing was
  // created or changed.
  EXPECT_EXIT(EndOnAStandingClock(5,
                                  [&] {
                                    DoorLogFile = log;
                                    ExitProcedure = WriteBackAtExit;
                                    ReadDropFile();
                                  }),
      // Standard error names the path and the reason; the door log stays unwritten.
      ::testing::ExitedWithCode(0),
      "Error opening INFO\\.\\* File! .*INFO\\.1 \\(drop file .*INFO\\.1: No such file or directory\\)");
  EXPECT_FALSE(Exists("INFO.1"));
  EXPECT_EQ(Read("PLAYER.DAT"), std::string(236, 'p'));
  EXPECT_FALSE(Exists("GLMR.LOG"));
}

// A drop file that cannot be read, or holds no line at all, ends with the message
// and is left exactly as it was: nothing is written back over the host's file.
struct NoDropLinesCase {
  // One row of the table: the file's bytes, whether it may be opened, and the two parts of the log
  // line that vary.
  const char* Name;
  const char* Bytes;
  bool Unreadable;
  const char* Operation;  // what the log line names before "drop file"
  const char* Reason;
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw contents.
void PrintTo(const NoDropLinesCase& c, std::ostream* os) { *os << c.Name; }

// Adds the table parameter to the same fixture. GoogleTest runs suites whose name ends in
// DeathTest ahead of the others.
class DropFileNoLinesDeathTest : public DropFileTest,
                                 public ::testing::WithParamInterface<NoDropLinesCase> {};

TEST_P(DropFileNoLinesDeathTest, EndsAndLeavesTheFileAsItWas) {
  const NoDropLinesCase& c = GetParam();
  const std::string before = c.Bytes;
  Write("INFO.1", before);
  // Readable for the unprivileged user the run becomes, unless the case says otherwise.
  const mode_t mode = c.Unreadable ? 0 : 0644;
  ASSERT_EQ(chmod((dir_ + "INFO.1").c_str(), mode), 0);
  // Lets the unprivileged user reach the file and create the log here. It also means an unwanted
  // write-back would not be stopped by the directory's permissions, so the checks below would
  // notice it.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const std::string log = dir_ + "GLMR.LOG";
  // Exit code 99 marks a child that could not give up root, so it cannot pass for the expected 0.
  EXPECT_EXIT(
      EndOnAStandingClock(5, [&] {
        // Root reads any file: the run drops to an unprivileged user first.
        if (!LeaveRoot()) std::_Exit(99);
        DoorLogFile = log;
        ExitProcedure = WriteBackAtExit;
        ReadDropFile();
      }),
      ::testing::ExitedWithCode(0), "");
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "INFO.1").c_str(), &st), 0);
  // Checked before the chmod below, which changes the mode so that the contents can be read.
  EXPECT_EQ(st.st_mode & 07777, mode);
  ASSERT_EQ(chmod((dir_ + "INFO.1").c_str(), 0600), 0);  // readable again, by any user
  // The log line names the file and why it gave no lines.
  EXPECT_NE(Read("GLMR.LOG").find("The INFO.* file was Not found! (" + std::string(c.Operation) +
                                   "drop file " + dir_ + "INFO.1: " + c.Reason + ")\r\n"),
            std::string::npos)
      << Read("GLMR.LOG");
  EXPECT_EQ(Read("INFO.1"), before);
}

// Covers the two ways to get no lines: the open fails, or it succeeds and nothing stands before
// the end or the Ctrl-Z. The row names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DropFiles, DropFileNoLinesDeathTest,
    ::testing::Values(
        NoDropLinesCase{"Unreadable", "7\r\n3\r\nRIP YES\r\n", true, "open ", "Permission denied"},
        NoDropLinesCase{"Empty", "", false, "", "no lines"},
        NoDropLinesCase{"OnlyCtrlZ", "\x1a", false, "", "no lines"},
        NoDropLinesCase{"TextAfterCtrlZ", "\x1a" "7\r\n3\r\n", false, "", "no lines"}),
    [](const auto& info) { return std::string(info.param.Name); });

// One line, even an empty one, is a drop file: the lines it lacks take the defaults.
TEST_F(DropFileTest, OneEmptyLineIsADropFile) {
  Write("INFO.1", "\r\n");
  ReadDropFile();
  EXPECT_TRUE(Drop.DropFileRead);
  EXPECT_EQ(Drop.RecordNumber, 0);
}

}  // namespace
