/*
 * Checks the field editors in two halves. The first calls the pure functions (key handling, number
 * text, directory answer) on plain values, with no screen. The second runs the editors themselves:
 * the fixture points FieldKeySource at a scripted key queue, the editors draw on the local screen
 * model, and a hook run before each key compares the screen with what the keys so far should have
 * left there. The fixture swaps process-wide settings, so it saves them before a test and puts
 * them back afterwards.
 */
#include "door/session/field_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FieldCase {
  const char* Name;
  std::string Start;
  size_t MaxLength;
  std::string Keys;  // the last key is the one that ends the entry
  std::string Result;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.Name; }

class FieldKeysTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldKeysTest, GivesTheResult) {
  const FieldCase& c = GetParam();
  InputField field = OpenField(c.Start, c.MaxLength);
  for (size_t i = 0; i + 1 < c.Keys.size(); ++i) {
    ASSERT_NE(FieldKey(field, uint8_t(c.Keys[i])), FieldChange::Finished) << "key " << i;
    // The maximum limits typing, not the starting text, which may be longer: "old" with maximum 0
    // stays at three characters throughout, so the bound is the larger of the two.
    EXPECT_LE(field.Text.size(), std::max(c.MaxLength, c.Start.size()));
  }
  ASSERT_EQ(FieldKey(field, uint8_t(c.Keys.back())), FieldChange::Finished);
  EXPECT_EQ(FieldResult(field), c.Result);
}

// Backspace as the first key edits the starting text ("Hall" gives "Hal"), while a printable first
// key replaces it. In TypedThenErasedKeepsStart x replaces "Hall", the erase leaves nothing, and
// FieldResult falls back to the start. Literals such as "ab\x7f" "c\r" are split because a hex
// escape would otherwise take the following c as another digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeysTest,
    ::testing::Values(
        FieldCase{"EnterKeepsStart", "Hall", 40, "\r", "Hall"},
        FieldCase{"LineFeedIsEnter", "Hall", 40, "\n", "Hall"},
        FieldCase{"FirstKeyClears", "Hall", 40, "Attic\r", "Attic"},
        FieldCase{"StopsAtMaximum", "", 3, "abcdef\r", "abc"},
        FieldCase{"BackspaceEditsStart", "Hall", 40, "\b\r", "Hal"},
        FieldCase{"DeleteIsBackspace", "Hall", 40, "ab\x7f" "c\r", "ac"},
        FieldCase{"TypedThenErasedKeepsStart", "Hall", 40, "x\b\r", "Hall"},
        FieldCase{"EmptyStartEmptyResult", "", 75, "\r", ""},
        FieldCase{"ControlKeysIgnored", "", 10, "\x1b\t\x01" "a\r", "a"},
        FieldCase{"HighBytesAreText", "", 10, "caf\x82\r", "caf\x82"},
        FieldCase{"NoRoomNothingTyped", "old", 0, "xyz\r", "old"},
        FieldCase{"BackspaceOnEmptyIgnored", "", 5, "\b\bok\r", "ok"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.Name); });

TEST(FieldKey, ReportsEachChangeForTheDrawing) {
  InputField field = OpenField("Hall", 3);
  // One field goes through the steps in order, so each result depends on those before it: x
  // replaces "Hall", y and z fill the field to its maximum of 3, w finds no room, and 8 takes the
  // z away, leaving "xy".
  const std::vector<std::pair<uint8_t, FieldChange>> steps = {
      {'\t', FieldChange::Ignored}, {'x', FieldChange::Replaced}, {'y', FieldChange::Appended},
      {'z', FieldChange::Appended}, {'w', FieldChange::Ignored},  {8, FieldChange::Erased},
      {0, FieldChange::Extended},   {13, FieldChange::Finished},
  };
  for (auto [key, change] : steps) EXPECT_EQ(FieldKey(field, key), change) << int(key);
  EXPECT_EQ(field.Text, "xy");
}

TEST(FieldKey, ExtendedKeyChangesNothing) {
  InputField field = OpenField("42", 5);
  EXPECT_EQ(FieldKey(field, 0), FieldChange::Extended);
  // Typed must stay false here, or the next printable key would be added to "42" instead of
  // replacing it.
  EXPECT_FALSE(field.Typed);
  EXPECT_EQ(field.Text, "42");
}

// The width comes from the maximum alone, so a negative minimum adds no room for its sign: -32768
// to 32767 gives 5.
TEST(NumberField, WidthIsTheMaximumsDecimalLength) {
  const std::vector<std::pair<int32_t, size_t>> cases = {
      {0, 1}, {9, 1}, {255, 3}, {500, 3}, {1001, 4}, {32767, 5}, {2147483647, 10}};
  for (auto [maximum, width] : cases) EXPECT_EQ(NumberFieldWidth(maximum), width) << maximum;
}

// The width counts the sign, so -5 in 5 becomes "-0005". It is a minimum and cuts nothing: 1234 in
// 3 stays whole. The last case is the lowest 32-bit value, whose positive counterpart does not fit
// in 32 bits; PadNumber negates it in 64.
TEST(NumberField, PadsWithZerosAfterTheSign) {
  struct Case {
    int32_t Value;
    size_t Width;
    const char* Text;
  };
  const Case cases[] = {{5, 3, "005"},       {0, 3, "000"},         {255, 3, "255"},
                        {1234, 3, "1234"},   {-5, 5, "-0005"},      {-32768, 5, "-32768"},
                        {32767, 5, "32767"}, {-2147483647 - 1, 1, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(PadNumber(c.Value, c.Width), c.Text) << c.Value;
}

TEST(NumberField, ParsesOnlyWholeNumbers) {
  struct Case {
    const char* Text;
    bool Valid;
    int64_t Value;
  };
  const Case cases[] = {
      {"123", true, 123},  {"007", true, 7},      {"-5", true, -5},   {"+7", true, 7},
      {" 42 ", true, 42},  {"-32768", true, -32768}, {"", false, 0},  {"-", false, 0},
      {"12a", false, 0},   {"abc", false, 0},     {"1 2", false, 0},  {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so a parse that reports success without storing its number is
    // noticed.
    int64_t value = 999;
    EXPECT_EQ(ParseFieldNumber(c.Text, value), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(value, c.Value) << c.Text;
    }
  }
}

// The parser reads on through all the digits but stops adding them once the value reaches 2^40,
// here at 9999999999999. Success with a value out of range makes DoorEditNumber ask again; a
// failed parse would make it keep the old number.
TEST(NumberField, HugeNumbersStayOutOfRange) {
  int64_t value = 0;
  ASSERT_TRUE(ParseFieldNumber("99999999999999999999999", value));
  EXPECT_GT(value, int64_t(INT32_MAX));
  ASSERT_TRUE(ParseFieldNumber("-99999999999999999999999", value));
  EXPECT_LT(value, int64_t(INT32_MIN));
}

// Spaces alone must give an empty answer, not "/", because empty is what tells the caller to
// leave.
TEST(DirectoryAnswer, AddsSlashKeepsCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"    ", ""},
      {"/srv/Kaxo", "/srv/Kaxo/"},
      {"/srv/Kaxo/", "/srv/Kaxo/"},
      {"C:", "C:"},
      {"  relative/Dir  ", "relative/Dir/"},
      {"a", "a/"},
  };
  for (const auto& [typed, answer] : cases) EXPECT_EQ(DirectoryAnswer(typed), answer) << typed;
}

}  // namespace

// The field editors drawn on the kit's local screen model, keys from a script.
#include <deque>
#include <functional>

#include "door/door.h"
#include "door/screen/io.h"
#include "door/screen/screen_model.h"
#include "host/colour_codes.h"

namespace {

struct Script {
  std::deque<uint8_t> Keys;
  int Reads = 0;
  // Called before each key is handed over, with the number of keys read so far.
  std::function<void(int)> BeforeKey;
};
// FieldKeySource is a plain function pointer and cannot carry state, so ScriptKey finds the
// running test's script here. It is null between tests.
Script* script = nullptr;

// The hook runs before the key is removed, so it can still see the coming key at the front of the
// queue. When the script has run out, the failure is recorded and Enter is returned, which ends
// the field's loop instead of leaving the test hanging.
uint8_t ScriptKey() {
  if (script->BeforeKey) script->BeforeKey(script->Reads);
  ++script->Reads;
  if (script->Keys.empty()) {
    ADD_FAILURE() << "the field asked for more keys than the script holds";
    return 13;
  }
  uint8_t key = script->Keys.front();
  script->Keys.pop_front();
  return key;
}

const OutputPorts kQuietPorts{
    [](std::string_view) {}, [] { return false; }, [](std::string_view) {}, [] { return true; },
    [] { return false; },    [] {},                []() -> uint8_t { return 13; },
};

// The background goes into the high four bits and the foreground into the low four: Attr(1, 7) is
// 0x17.
constexpr uint8_t Attr(uint8_t background, uint8_t foreground) { return uint8_t(background << 4 | foreground); }

class FieldOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ports_ = OutputPortsInUse();
    saved_hook_ = DoorCharHook;
    OutputPortsInUse() = kQuietPorts;
    DoorCharHook = nullptr;
    ResetRendererForTest();
    script = &script_;
    FieldKeySource = ScriptKey;
  }
  void TearDown() override {
    FieldKeySource = nullptr;
    script = nullptr;
    ResetRendererForTest();
    OutputPortsInUse() = saved_ports_;
    DoorCharHook = saved_hook_;
  }
  void Keys(const std::string& keys) {
    for (char k : keys) script_.Keys.push_back(uint8_t(k));
  }
  // Takes the row first, while Cell takes the column first; both count from 1, as DoorGotoXY does.
  static std::string Text(int row, int column, int width) {
    std::string text;
    for (int c = column; c < column + width; ++c) text.push_back(char(LocalScreen().Cell(c, row).Char));
    return text;
  }
  static bool Attrs(int row, int column, int width, uint8_t attr) {
    for (int c = column; c < column + width; ++c) {
      if (LocalScreen().Cell(c, row).Attr != attr) return false;
    }
    return true;
  }

  Script script_;

 private:
  OutputPorts saved_ports_{};
  CharHookFn saved_hook_ = nullptr;
};

// The hook sees the screen before key n, so seen[n] shows the effect of the first n keys, and the
// third entry is taken just before Enter. The field covers columns 5 to 12, which makes column 13
// the first cell that must keep its colour. Afterwards the earlier colours are back and the cursor
// is at the start of the next row.
TEST_F(FieldOnScreen, DrawnInGreyOnBlueThenRewrittenInWhite) {
  DoorGotoXY(5, 10);
  SetColourPair(0, 3);
  Keys("ab\r");
  std::vector<std::string> seen;
  script_.BeforeKey = [&](int n) {
    seen.push_back(Text(10, 5, 8));
    if (n == 0) {
      EXPECT_TRUE(Attrs(10, 5, 8, Attr(1, 7)));
      EXPECT_NE(LocalScreen().Cell(13, 10).Attr, Attr(1, 7));
      EXPECT_EQ(CursorColumn(), 8);  // after the starting text
    }
  };
  EXPECT_EQ(EditField("old", 8), "ab");
  EXPECT_EQ(seen, (std::vector<std::string>{"old     ", "a       ", "ab      "}));
  EXPECT_EQ(Text(10, 5, 8), "ab      ");
  EXPECT_TRUE(Attrs(10, 5, 8, Attr(0, 15)));
  EXPECT_EQ(CurrentForeground(), 3);
  EXPECT_EQ(CurrentBackground(), 0);
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(CursorColumn(), 1);
}

// The colour hook is switched on so that typed markup would be translated if the echo went through
// DoorWrite; the field sends its text with LocalSend instead.
TEST_F(FieldOnScreen, BackspaceErasesOnScreenAndTypedMarkupStaysText) {
  DoorCharHook = TranslateColourChar;
  DoorGotoXY(1, 5);
  Keys("`2x\x10" "C\b\r");  // the control byte is not taken; C is typed and erased
  EXPECT_EQ(EditField("", 10), "`2x");
  EXPECT_EQ(Text(5, 1, 5), "`2x  ");
}

// From column 76 there is room for 80 + 1 - 76 = 5 characters, so f, g and h are ignored although
// the caller allowed 40.
TEST_F(FieldOnScreen, NeverRunsPastTheRightEdge) {
  DoorGotoXY(76, 3);
  Keys("abcdefgh\r");
  EXPECT_EQ(EditField("", 40), "abcde");
  EXPECT_EQ(Text(3, 76, 5), "abcde");
  EXPECT_EQ(LocalScreen().RowText(4), "");
}

TEST_F(FieldOnScreen, ExtendedKeysAreDropped) {
  DoorGotoXY(1, 1);
  // The length is given because the zero byte would otherwise end the literal after a. K follows
  // the zero as its scan code and must not reach the text.
  Keys(std::string("a\0Kb\r", 5));
  EXPECT_EQ(EditField("", 10), "ab");
  EXPECT_TRUE(script_.Keys.empty());
}

struct NumberCase {
  const char* Name;
  int32_t Old, Minimum, Maximum;
  std::string Keys;
  int32_t Result;
  int Rounds;  // how many times the field opened
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface is used because FieldOnScreen is already a ::testing::Test; TestWithParam
// would bring in a second such base.
class NumberOnScreen : public FieldOnScreen, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberOnScreen, GivesValueAndAsksAgainOutOfRange) {
  const NumberCase& c = GetParam();
  Keys(c.Keys);
  size_t width = NumberFieldWidth(c.Maximum);
  std::string start = PadNumber(c.Old, width);
  int rounds = 0;
  // True when the next key is the first of a round. Enter ends a round, so a key that follows one
  // means the field was opened again, with the old number back in it.
  bool fresh = true;
  script_.BeforeKey = [&](int) {
    if (fresh) {
      ++rounds;
      EXPECT_EQ(Text(8, 13, int(start.size())), start);
      EXPECT_TRUE(Attrs(8, 13, int(width), Attr(1, 7)));
    }
    fresh = script_.Keys.front() == '\r';
  };
  EXPECT_EQ(DoorEditNumber(c.Old, 13, 8, c.Minimum, c.Maximum), c.Result);
  EXPECT_EQ(rounds, c.Rounds);
  EXPECT_TRUE(script_.Keys.empty());
}

// Only a number out of range opens the field again; text that is no number, such as "x1", returns
// the old value at once. In WidthLimitsTyping the width is 5, so the final 8 of "-32768" is
// ignored and -3276 is in range.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberOnScreen,
    ::testing::Values(NumberCase{"EnterKeepsOld", 7, 0, 255, "\r", 7, 1},
                      NumberCase{"TypedValue", 7, 0, 255, "42\r", 42, 1},
                      NumberCase{"AboveMaximumAsksAgain", 7, 0, 255, "256\r255\r", 255, 2},
                      NumberCase{"BelowMinimumAsksAgain", 7, 0, 255, "-1\r0\r", 0, 2},
                      NumberCase{"NotANumberKeepsOld", 7, 0, 255, "x1\r", 7, 1},
                      NumberCase{"WidthLimitsTyping", 0, -32768, 32767, "-32768\r", -3276, 1},
                      NumberCase{"TooBigAsksAgainTwice", 3, 0, 500, "999\r501\r500\r", 500, 3},
                      NumberCase{"NegativeOldShown", -12, -32768, 32767, "\r", -12, 1}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.Name); });

// The slash is added to the answer after the field has been drawn, so row 6 shows the path without
// it.
TEST_F(FieldOnScreen, AskDirectoryShowsItsLinesAndKeepsCase) {
  DoorGotoXY(1, 4);
  Keys("/srv/Kaxo\r");
  script_.BeforeKey = [&](int n) {
    if (n == 0) {
      EXPECT_TRUE(Attrs(6, 1, 75, Attr(1, 7)));
    }
  };
  EXPECT_EQ(DoorAskDirectory("KAXO"), "/srv/Kaxo/");
  EXPECT_EQ(LocalScreen().RowText(4), "Please enter the path to your KAXO directory.");
  EXPECT_EQ(LocalScreen().Cell(1, 4).Attr, Attr(0, 11));
  EXPECT_EQ(LocalScreen().RowText(5), "Leave blank to EXIT the program.");
  EXPECT_EQ(LocalScreen().RowText(6), "/srv/Kaxo");
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(FieldOnScreen, AskDirectoryBlankMeansLeave) {
  Keys("\r");
  EXPECT_EQ(DoorAskDirectory("IGMX"), "");
  // Typed spaces count as text for the field, so it is DirectoryAnswer that turns them into an
  // empty answer.
  Keys("   \r");
  EXPECT_EQ(DoorAskDirectory("IGMX"), "");
  Keys("C:\r");
  EXPECT_EQ(DoorAskDirectory("IGMX"), "C:");
}

}  // namespace
