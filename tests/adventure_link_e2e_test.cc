// A visit by a caller on standard input/output: the exact bytes the caller gets for
// the gate and a room, a whole visit to the ghost, and the caller hanging up at each
// kind of wait, after which the record and the drop file must still go back.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <string_view>

#include "tests/adventure_visit.h"

using namespace adventure_e2e;

namespace {

// What a caller with an ANSI terminal receives for texts in the host's colour codes:
// a colour sequence only where the colour changes, plain characters as they are.
class CallerBytes {
 public:
  explicit CallerBytes(int foreground) : fg_(foreground) {}

  void Text(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const int code = i + 1 < text.size() && text[i] == '`' ? ColourOf(text[i + 1]) : -1;
      if (code < 0) {
        out_ += text[i];
        continue;
      }
      SetColour(code);
      ++i;
    }
  }
  void Line(std::string_view text) {
    Text(text);
    out_ += "\r\n";
  }
  void Clear() { out_ += "\x1b[2J\x1b[H"; }
  void Goto(int column, int row) {
    out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  // The title block every screen starts with.
  void Title(std::string_view title) {
    Clear();
    Line("");
    Line(title);
    SetColour(10);
    Line("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  }
  const std::string& Bytes() const { return out_; }

 private:
  static int ColourOf(char c) {
    const std::string_view codes = "1234567890!@#$%";
    const size_t at = codes.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
  }
  void SetColour(int fg) {
    if (fg == fg_) return;
    fg_ = fg;
    static const char* const kAnsi[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
    out_ += "\x1b[0m";
    if (fg > 7) out_ += "\x1b[1m";
    out_ += std::string("\x1b[40m\x1b[") + kAnsi[fg & 7] + "m";
  }

  int fg_;
  std::string out_;
};

// The bytes from the screen clear before the first occurrence of anchor after from.
std::string ScreenFrom(const std::string& bytes, std::string_view anchor, size_t from = 0) {
  const size_t at = bytes.find(anchor, from);
  if (at == std::string::npos) return "(anchor not sent)";
  const size_t clear = bytes.rfind("\x1b[2J", at);
  return clear == std::string::npos ? "(no clear)" : bytes.substr(clear);
}

TEST(AdventureLink, GateScreenBytes) {
  Visit v(Link::Remote, {}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.S().WaitFor("Enter your choice, Joe: [R]")) << v.S().ScreenDump();
  // The set-up screen's rule left the colour bright green.
  CallerBytes expected(10);
  expected.Title(" `0Gloomry  Mansion - `7Main  Gate");
  expected.Line("");
  expected.Line("     `%You are in front of a closed gate, that leads to a gloomry mansion.");
  expected.Line("     There is a warning sign that reads :");
  expected.Line("");
  expected.Line("               `4WARNING! Beware all ye who enter! Strange ");
  expected.Line("               and mysterious things abound beyond here.");
  expected.Line("               Enter at your own risk! You could lose a");
  expected.Line("               level, as well as gain one. This and other");
  expected.Line("               horrors could happen to you.");
  expected.Line("               Remember, you have been WARNED!");
  expected.Line("");
  expected.Line("   `%You are stopped at the gate by a Skeleton. He smiles and laughs!");
  expected.Line("   \"`7You must fight me to prove your worthiness to enter here!`%, \"the");
  expected.Line("   skeleton speaks, \"`7If you win, you enter, fully healed. If you loose,");
  expected.Line("    you are sent back to town barely alive. If you run away during battle,");
  expected.Line("    your hit point loss is permanent`%\"");
  expected.Line("");
  expected.Goto(24, 21);
  expected.Line("`4E`2nter the gate or `4R`2un away!");
  expected.Goto(27, 22);
  expected.Text("`7Enter your choice, Joe`7: [`6R`7]");
  EXPECT_EQ(EscapeBytes(ScreenFrom(v.S().Bytes(), "Main  Gate")), EscapeBytes(expected.Bytes()));
  v.S().Type("R");
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({});
  v.ExpectDropFile();
}

TEST(AdventureLink, WholeVisitToTheGhostWithRoomScreenBytes) {
  Visit v(Link::Remote, {32767, 1, 1, 1}, WalkMansion(), OneGhost(1, 250));
  v.Start();
  ASSERT_TRUE(v.WinAndEnter());
  ASSERT_TRUE(v.S().WaitFor("Enter your command, Joe [N,E,D,G,?] :")) << v.S().ScreenDump();
  // The victory screen's pause gave back light grey.
  CallerBytes expected(7);
  expected.Title(" `0Gloomry  Mansion - `7");
  expected.Line("  `0A dusty hall.");
  expected.Line("  `0Cobwebs hang from the ceiling.");
  expected.Line("");
  expected.Text("Enter your command, `%Joe `0[`@N`0,`@E`0,`@D`0,`@G`0,`@?`0] :");
  const std::string bytes = v.S().Bytes();
  EXPECT_EQ(EscapeBytes(ScreenFrom(bytes, "A dusty hall.", bytes.find("blinding flash"))),
            EscapeBytes(expected.Bytes()));

  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "N"));
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [S,U,G,?] :", "U"));
  ASSERT_TRUE(v.KeyAt("Leave it alone?", "C"));
  ASSERT_TRUE(v.S().WaitFor("Will you eat it?"));
  size_t mark = v.Mark();
  ASSERT_TRUE(v.S().Type("Y"));
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
  mark = v.Mark();
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_TRUE(v.WaitAfter(mark, "Departure")) << v.S().ScreenDump();
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
  ASSERT_TRUE(v.S().Type(" "));
  EXPECT_EQ(v.Exit(), 0);
  // The entry state ran once: the mansion was set up once for the whole visit.
  const std::string sent = v.S().Bytes();
  const std::string setUp = "Setting up the Mansion now!";
  const size_t first = sent.find(setUp);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find(setUp, first + 1), std::string::npos);
  v.ExpectRecord({{kGiftValue1, 1250}});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
}

// Where the caller hangs up, and what must then be in the host's files.
struct HangupCase {
  const char* Name;
  PlayerSetup Player;
  int Gift;
  // Drives the visit to the wait where the line drops.
  bool (*Drive)(Visit&);
  const char* News;  // null: none
};

bool AtTheGate(Visit& v) { return v.S().WaitFor("Enter your choice, Joe: [R]"); }

bool InTheFight(Visit& v) {
  if (!v.EnterTheFight()) return false;
  // Two rounds, so that the running hit points have moved before the line drops.
  for (int round = 0; round < 2; ++round) {
    size_t mark = v.Mark();
    if (!v.S().Type("A") || !v.WaitAfter(mark, "<PAUSE>")) return false;
    mark = v.Mark();
    if (!v.S().Type(" ") || !v.WaitAfter(mark, "Enter your choice, Joe")) return false;
  }
  return true;
}

bool AtARoomPrompt(Visit& v) {
  return v.WinAndEnter() && v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "N") &&
         v.S().WaitFor("Enter your command, Joe [S,U,G,?] :");
}

bool ToTheFruit(Visit& v) {
  return v.WinAndEnter() && v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "N") &&
         v.KeyAt("Enter your command, Joe [S,U,G,?] :", "U") && v.KeyAt("Leave it alone?", "C") &&
         v.KeyAt("Will you eat it?", "Y");
}

bool AtTheFirstEatingPause(Visit& v) {
  return ToTheFruit(v) && v.S().WaitFor("Wondering what gift this ghost has given you!") &&
         v.S().WaitFor("<PAUSE>");
}

bool AtTheSecondEatingPause(Visit& v) {
  if (!AtTheFirstEatingPause(v)) return false;
  const size_t mark = v.Mark();
  return v.S().Type(" ") && v.WaitAfter(mark, "that over death!") && v.WaitAfter(mark, "<PAUSE>");
}

// Names the case in test listings.
void PrintTo(const HangupCase& c, std::ostream* os) { *os << c.Name; }

class Hangup : public ::testing::TestWithParam<HangupCase> {};

TEST_P(Hangup, RecordAndDropFileStillGoBack) {
  const HangupCase& c = GetParam();
  // Gift 16 would change the hit points, gift 8 the drop file: neither may happen.
  Visit v(Link::Remote, c.Player, WalkMansion(), OneGhost(c.Gift, 500));
  v.Start();
  ASSERT_TRUE(c.Drive(v)) << v.S().ScreenDump();
  v.S().Hangup();
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({});
  v.ExpectDropFile();
  if (c.News) v.ExpectNews({c.News});
  else v.ExpectNews({});
  v.ExpectVisitRecorded();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Hangup,
    ::testing::Values(HangupCase{"AtTheGate", {}, 16, AtTheGate, nullptr},
                      HangupCase{"InTheFight", {1000, 1000, 1, 1}, 16, InTheFight, nullptr},
                      HangupCase{"AtARoomPrompt", {32767, 1, 1, 1}, 16, AtARoomPrompt, kVictoryNews},
                      HangupCase{"AtTheFirstEatingPause", {32767, 1, 1, 1}, 16,
                                 AtTheFirstEatingPause, kVictoryNews},
                      HangupCase{"AtTheSecondEatingPause", {32767, 1, 1, 1}, 8,
                                 AtTheSecondEatingPause, kVictoryNews}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
