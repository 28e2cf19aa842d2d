/*
 * Tests the daily visitor list on a real GLMR.DAT in a scratch directory: how names are matched
 * and appended, when the list is thrown away, and what happens when permissions forbid it. Tests
 * of expiry write the list first and then set its time with Stamp, because writing sets the time
 * to now. The name hook decides which player HasVisitedToday sees.
 */
#include "data/visit_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "door/door.h"
#include "host/colour_codes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/without_root.h"

namespace {

namespace fs = std::filesystem;

// The door hooks are global, so the fixture keeps their values and TearDown puts them back, even
// after a failed assertion.
class VisitList : public ::testing::Test {
 protected:
  void SetUp() override {
    charHook_ = DoorCharHook;
    nameHook_ = DoorNameHook;
  }
  void TearDown() override {
    DoorCharHook = charHook_;
    DoorNameHook = nameHook_;
  }
  static std::string Contents() {
    std::ifstream in("GLMR.DAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteList(const std::string& bytes) { std::ofstream("GLMR.DAT", std::ios::binary) << bytes; }

  // Local time today shifted by days, at the given time of day.
  static time_t LocalTime(int days, int hour, int minute, int second) {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    // The day may fall below 1 or beyond the month's end; mktime carries it into the right month
    // and year.
    t.tm_mday += days;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // With -1, mktime works out whether daylight saving applies on the shifted day instead of
    // taking over today's setting.
    t.tm_isdst = -1;
    return mktime(&t);
  }
  static void Stamp(time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "GLMR.DAT", times, 0), 0);
  }
  ScratchDir scratch_{"glmr-visit", ScratchDir::Enter};
  CharHookFn charHook_;
  NameHookFn nameHook_;
};

TEST_F(VisitList, NoFileCreatesItWithTheName) {
  EXPECT_FALSE(FindOrAddVisitorNamed("Ann Bell"));
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
  EXPECT_TRUE(FindOrAddVisitorNamed("Ann Bell"));
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
}

TEST_F(VisitList, ComparesWholeLinesInUpperCase) {
  struct Case {
    const char* listed;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"ANN BELL", "Ann Bell", true},   {"ann bell", "ANN BELL", true},
      {"Ann Bell ", "Ann Bell", false}, {" Ann Bell", "Ann Bell", false},
      {"Ann", "Ann Bell", false},       {"Ann Bell", "Ann", false},
      {"`2Ann Bell", "Ann Bell", false},  // lines keep their codes
      {"Ren\x82", "REN\x82", true},     // only a to z change case
      {"REN\x90", "ren\x82", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " / " + c.name);
    // The line under test stands between two others. A match must leave the file byte for byte; a
    // miss appends the name as given, so Ann Bell goes behind Dee even when Ann is listed.
    WriteList(std::string("Cid\r\n") + c.listed + "\r\nDee\r\n");
    EXPECT_EQ(FindOrAddVisitorNamed(c.name), c.found);
    std::string expected = std::string("Cid\r\n") + c.listed + "\r\nDee\r\n";
    if (!c.found) expected += std::string(c.name) + "\r\n";
    EXPECT_EQ(Contents(), expected);
  }
}

TEST_F(VisitList, SearchesAListOfHundredsToItsLastLine) {
  std::string list;
  for (int i = 0; i < 700; ++i) list += "Player Number " + std::to_string(i) + "\r\n";
  list += "Zed Last";  // last line without its line end, as a DOS editor may leave it
  WriteList(list);
  EXPECT_TRUE(FindOrAddVisitorNamed("zed last"));
  EXPECT_TRUE(FindOrAddVisitorNamed("PLAYER NUMBER 0"));
  EXPECT_EQ(Contents(), list);
  WriteList(list + "\r\n");
  // Numbers 0 to 699 are listed; Player Number 70 is a prefix of this name and must not count as a
  // match.
  EXPECT_FALSE(FindOrAddVisitorNamed("Player Number 700"));
  EXPECT_EQ(Contents(), list + "\r\nPlayer Number 700\r\n");
}

TEST_F(VisitList, LineEndsAndCtrlZ) {
  // The literal is split because D and e are hex digits and would be read as part of the escape
  // before them. A bare line feed and a CR LF pair both end a line.
  WriteList("Ann\nBob\r\nCid\x1a" "Dee\r\n");
  EXPECT_TRUE(FindOrAddVisitorNamed("ann"));
  EXPECT_TRUE(FindOrAddVisitorNamed("BOB"));
  EXPECT_TRUE(FindOrAddVisitorNamed("Cid"));
  EXPECT_FALSE(FindOrAddVisitorNamed("Dee"));  // behind the end-of-file mark
}

TEST_F(VisitList, ExpiresEveryStampButTodays) {
  struct Case {
    const char* what;
    int days, hour, minute, second;
    bool kept;
  };
  // The calendar date counts, not the age: 23:59:59 yesterday is too old, and dates ahead expire
  // as well. 365 days ahead is the same day and month of the next year unless a 29 February lies
  // between, so the year must be compared too.
  const Case cases[] = {
      {"today, first second", 0, 0, 0, 0, true},
      {"today, last second", 0, 23, 59, 59, true},
      {"yesterday just before midnight", -1, 23, 59, 59, false},
      {"yesterday noon", -1, 12, 0, 0, false},
      {"tomorrow", 1, 0, 0, 1, false},
      {"a year ahead", 365, 12, 0, 0, false},
      {"a month back", -31, 12, 0, 0, false},
      {"a year back", -366, 12, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each row, as the row before may have deleted it.
    WriteList("Ann\r\n");
    Stamp(LocalTime(c.days, c.hour, c.minute, c.second));
    ExpireVisitFile();
    EXPECT_EQ(fs::exists("GLMR.DAT"), c.kept);
  }
  fs::remove("GLMR.DAT");
  ExpireVisitFile();  // a missing list is no failure
  EXPECT_FALSE(fs::exists("GLMR.DAT"));
}

// ExpireVisitFile in a child that has given up root when there is root to give up
// (root may read and delete anything); its exit status, or -1 when it did not exit
// normally.
static int ExpireAsNobody() { return ExitStatusWithoutRoot(ExpireVisitFile); }

TEST_F(VisitList, AListThatCannotBeDeletedStopsWithAccessDenied) {
  WriteList("Ann\r\n");
  Stamp(LocalTime(-1, 12, 0, 0));
  ASSERT_EQ(chmod(scratch_.Path().c_str(), 0555), 0);  // nobody may remove files here
  const int status = ExpireAsNobody();
  // Write permission returns before the checks, so files here can be removed again whatever their
  // outcome.
  chmod(scratch_.Path().c_str(), 0700);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(Contents(), "Ann\r\n");
}

TEST_F(VisitList, AnOldListThatCannotBeReadStopsWithAccessDenied) {
  WriteList("Ann\r\n");
  Stamp(LocalTime(-1, 12, 0, 0));
  // Mode 0 makes the open for reading fail before the stamp is looked at, so the run ends with 5
  // and the list stays although it is out of date.
  ASSERT_EQ(chmod("GLMR.DAT", 0), 0);
  ASSERT_EQ(chmod(scratch_.Path().c_str(), 0777), 0);  // the list could be deleted, not read
  const int status = ExpireAsNobody();
  chmod(scratch_.Path().c_str(), 0700);
  chmod("GLMR.DAT", 0600);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(Contents(), "Ann\r\n");
}

TEST_F(VisitList, HasVisitedTodayThroughTheDayBoundary) {
  DoorNameHook = [](const std::string&) { return std::string("Ann Bell"); };
  WriteList("Ann Bell\r\nBob\r\n");
  // Expiry comes before the search: yesterday's list goes with both names, and Ann Bell starts a
  // new one. That file carries today's date, so the second call finds the name.
  Stamp(LocalTime(-1, 23, 59, 0));
  EXPECT_FALSE(HasVisitedToday()) << "yesterday's visit does not count";
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
  EXPECT_TRUE(HasVisitedToday());
  EXPECT_EQ(Contents(), "Ann Bell\r\n");

  WriteList("Bob\r\n");
  Stamp(LocalTime(2, 12, 0, 0));
  EXPECT_FALSE(HasVisitedToday()) << "a future-dated list is dropped";
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
}

TEST_F(VisitList, NameIsStoredAndComparedInItsVisibleForm) {
  DoorCharHook = TranslateColourChar;
  DoorNameHook = [](const std::string&) { return std::string("`%Ann `4Bell"); };
  EXPECT_EQ(VisitName(), "Ann Bell");
  EXPECT_FALSE(HasVisitedToday());
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
  // Without its codes this is ANN BELL, which matches the stored Ann Bell regardless of case, so
  // nothing is appended.
  DoorNameHook = [](const std::string&) { return std::string("`2ANN `0BELL"); };
  EXPECT_TRUE(HasVisitedToday());
  EXPECT_EQ(Contents(), "Ann Bell\r\n");
}

}  // namespace
