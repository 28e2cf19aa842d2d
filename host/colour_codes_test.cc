/*
 * Checks the backtick translation at two levels. The first tests call the functions directly and
 * run one table through both the whole-string form and the character hook. The later ones install
 * a hook in the kit, capture what it writes and, where colours or positions matter, replay the
 * bytes in a ScreenModel. PendingBacktick is global and outlives a call, so tests that go through
 * the hook clear it first.
 */
#include "host/colour_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Kept as a separate string so that the digits of a command cannot be read into the hex escape. It
// must stay above kTranslations, whose strings are built from it at start-up in order of
// definition.
const std::string DLE = "\x10";

// Every text through the per-character hook, from a fresh state.
std::string ByChar(const std::string& text) {
  PendingBacktick = 0;
  std::string out;
  for (char ch : text) out += TranslateColourChar(ch);
  return out;
}

struct TranslationCase {
  const char* Input;
  std::string ByString;
  std::string ByChar;
};

// The columns part in two situations: the string form drops `b and `B while the hook shows them,
// and a final backtick is copied by one and held by the other. In "``1" both show the first
// backtick and let the second begin the code.
const TranslationCase kTranslations[] = {
    {"`2Hello", DLE + "C02Hello", DLE + "C02Hello"},
    {"``1", "`" + DLE + "C01", "`" + DLE + "C01"},
    {"```2", "``" + DLE + "C02", "``" + DLE + "C02"},
    {"`bName", "Name", "`bName"},
    {"A`Bb", "Ab", "A`Bb"},
    {"Plain name", "Plain name", "Plain name"},
    {"`0Gate`7!", DLE + "C0AGate" + DLE + "C07!", DLE + "C0AGate" + DLE + "C07!"},
    {"`!`@`#`$`%", DLE + "C0B" + DLE + "C0C" + DLE + "C0D" + DLE + "C0E" + DLE + "C0F",
     DLE + "C0B" + DLE + "C0C" + DLE + "C0D" + DLE + "C0E" + DLE + "C0F"},
    {"`1`3`4`5`6`8`9",
     DLE + "C01" + DLE + "C03" + DLE + "C04" + DLE + "C05" + DLE + "C06" + DLE + "C08" + DLE + "C09",
     DLE + "C01" + DLE + "C03" + DLE + "C04" + DLE + "C05" + DLE + "C06" + DLE + "C08" + DLE + "C09"},
    {"`.                ", "`.                ", "`.                "},
    {"`a`Z", "`a`Z", "`a`Z"},
    // A backtick standing last: copied by the string translation, still waiting in the hook.
    {"end`", "end`", "end"},
    {"`", "`", ""},
    {"", "", ""},
};

TEST(ColourCodes, CasesThroughBothTranslations) {
  for (const TranslationCase& c : kTranslations) {
    EXPECT_EQ(TranslateColourCodes(c.Input), c.ByString) << "string: " << c.Input;
    EXPECT_EQ(ByChar(c.Input), c.ByChar) << "char: " << c.Input;
  }
}

TEST(ColourCodes, PendingBacktickCarriesIntoTheNextText) {
  // In the last case the doubled backtick prints one and sets the state back to 1, so the % of the
  // next text still completes a code.
  const struct {
    const char* First;
    const char* Second;
    std::string Joined;
  } cases[] = {
      {"Hi `", "2there", "Hi " + DLE + "C02there"},
      {"Hi `", "xthere", "Hi `xthere"},
      {"``", "%", "`" + DLE + "C0F"},
  };
  for (const auto& c : cases) {
    PendingBacktick = 0;
    std::string out;
    for (char ch : std::string(c.First)) out += TranslateColourChar(ch);
    EXPECT_EQ(PendingBacktick, 1) << c.First;
    for (char ch : std::string(c.Second)) out += TranslateColourChar(ch);
    EXPECT_EQ(out, c.Joined) << c.First << c.Second;
    EXPECT_EQ(PendingBacktick, 0);
  }
}

// The kit's text hook must give what the character hook gives byte by byte, with
// the same backtick left waiting, wherever a text is cut into writes.
TEST(ColourCodes, TextHookAgreesWithTheCharacterHook) {
  std::vector<std::string> texts;
  for (const TranslationCase& c : kTranslations) texts.emplace_back(c.Input);
  // Adds a run of three backticks before a character that is no code, and one left waiting at the
  // end.
  texts.emplace_back("Hi ``` `%x``y`");
  for (const std::string& text : texts) {
    // The cut runs up to and including the length, so an empty first half and an empty second half
    // are both tried; "``1" is cut in four ways.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      const std::string first = text.substr(0, cut), second = text.substr(cut);
      PendingBacktick = 0;
      std::string byChar;
      for (char ch : first) byChar += TranslateColourChar(ch);
      const uint8_t pendingBetween = PendingBacktick;
      for (char ch : second) byChar += TranslateColourChar(ch);
      const uint8_t pendingAfter = PendingBacktick;

      PendingBacktick = 0;
      // The prefix shows that the text hook appends to its output and does not replace it.
      std::string byText = "kept:";
      TranslateColourText(first, byText);
      EXPECT_EQ(PendingBacktick, pendingBetween) << first;
      TranslateColourText(second, byText);
      EXPECT_EQ(byText, "kept:" + byChar) << first << "|" << second;
      EXPECT_EQ(PendingBacktick, pendingAfter) << text;
    }
  }
  PendingBacktick = 0;
}

TEST(ColourCodes, StringTranslationIsCutAt255) {
  std::string many;
  // Each two-character code grows to four bytes, so these 200 characters would become 400. Offset
  // 248 below is 62 x 4, the start of the 63rd command.
  for (int i = 0; i < 100; ++i) many += "`1";
  const std::string out = TranslateColourCodes(many);
  ASSERT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(0, 8), DLE + "C01" + DLE + "C01");
  // 63 whole four-byte commands and three bytes of the 64th.
  EXPECT_EQ(out.substr(248), DLE + "C01" + DLE + "C0");
}

}  // namespace

// ---------------------------------------------------------------------------
// Through the kit's output, with the hook installed as a visit has it.

#include "door/door.h"
#include "door/screen/io.h"
#include "door/screen/screen_model.h"

namespace {

// The port functions capture nothing, so they reach the running test's string through this
// pointer. It is null outside a test of the fixture.
std::string* CapturedTerminal = nullptr;

// The ports are given by position. The third collects the terminal's bytes, and the last answers
// with 13, the Enter key.
const OutputPorts kCapturePorts{
    [](std::string_view) {},
    [] { return true; },
    [](std::string_view b) { CapturedTerminal->append(b); },
    [] { return true; },   // local: nothing goes to a caller
    [] { return false; },  // inactive: no limits
    [] {},
    []() -> uint8_t { return 13; },
};

// Swaps the kit's global ports, character hook and graphics mode for the length of one test and
// puts the saved values back afterwards, so that later tests do not write into a string that is
// gone.
class ColourCodesThroughKit : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPorts_ = OutputPortsInUse();
    savedHook_ = DoorCharHook;
    savedGraphics_ = GraphicsMode;
    // Set before the capture ports go in, and cleared in TearDown only after they are out, because
    // they use the pointer without a check.
    CapturedTerminal = &terminal_;
    OutputPortsInUse() = kCapturePorts;
    GraphicsMode = 1;
    ResetRendererForTest();
    DoorCharHook = TranslateColourChar;
    PendingBacktick = 0;
  }
  void TearDown() override {
    ResetRendererForTest();
    OutputPortsInUse() = savedPorts_;
    DoorCharHook = savedHook_;
    GraphicsMode = savedGraphics_;
    PendingBacktick = 0;
    CapturedTerminal = nullptr;
  }
  // What the texts put on the terminal, from a fresh renderer.
  std::string Written(const std::vector<std::string>& texts, CharHookFn hook) {
    ResetRendererForTest();
    DoorCharHook = hook;
    PendingBacktick = 0;
    terminal_.clear();
    for (const std::string& text : texts) DoorWrite(text);
    // Flushed before the copy so that output still held back is part of the result.
    DoorFlush();
    return terminal_;
  }
  std::string terminal_;

 private:
  OutputPorts savedPorts_{};
  CharHookFn savedHook_ = nullptr;
  int8_t savedGraphics_ = 1;
};

TEST_F(ColourCodesThroughKit, BacktickAtTheEndOfOneTextColoursTheNext) {
  const struct {
    std::vector<std::string> Texts;
    std::string SameAsPlainMarkup;
  } cases[] = {
      {{"Hi `", "2there"}, "Hi " + DLE + "C02there"},
      {{"Hi `", "xthere"}, "Hi `xthere"},
      {{"a``", "%b"}, "a`" + DLE + "C0Fb"},
      {{"`b name"}, "`b name"},  // no string translation: both characters show
  };
  for (const auto& c : cases) {
    const std::string hooked = Written(c.Texts, TranslateColourChar);
    // The same text with its commands written out and no hook must give identical terminal bytes,
    // which spares the test from spelling out the kit's escape sequences.
    const std::string plain = Written({c.SameAsPlainMarkup}, nullptr);
    EXPECT_EQ(hooked, plain) << c.SameAsPlainMarkup;
  }
  // And the colour really reaches the screen.
  ScreenModel screen;
  screen.Feed(Written({"Hi `", "2there"}, TranslateColourChar));
  EXPECT_EQ(screen.RowText(1), "Hi there");
  // Cell takes the column first, then the row, both from 1. "Hi " fills columns 1 to 3, so column
  // 4 is the first coloured letter; the low four bits are the foreground.
  EXPECT_EQ(screen.Cell(4, 1).Attr & 0x0F, 2);
  EXPECT_EQ(screen.Cell(1, 1).Attr & 0x0F, 7);
}

TEST_F(ColourCodesThroughKit, ShowTitleClearsAndWritesTheTitleBlock) {
  terminal_.clear();
  // Something must be on the screen beforehand, or the empty first row would not show that
  // ShowTitle clears it.
  DoorWriteLn("left over from the last screen");
  ShowTitle(" `0Gloomry  Mansion - `7Main Gate");
  DoorFlush();
  ScreenModel screen;
  screen.Feed(terminal_);
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += (i % 2 == 0) ? '-' : '=';
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2), " Gloomry  Mansion - Main Gate");
  EXPECT_EQ(screen.RowText(3), rule);
  EXPECT_EQ(rule.back(), '-');
  EXPECT_EQ(screen.RowText(4), "");
  EXPECT_EQ(screen.Cell(2, 2).Attr, 0x0A);   // bright green on black
  // The leading blank and "Gloomry  Mansion - " take columns 1 to 20, so column 22 lies inside
  // "Main Gate".
  EXPECT_EQ(screen.Cell(22, 2).Attr, 0x07);  // "Main Gate" in grey
  EXPECT_EQ(screen.Cell(1, 3).Attr, 0x0A);
  EXPECT_EQ(screen.Cell(77, 3).Attr, 0x0A);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(ColourCodesThroughKit, NameHookTranslatesTheStoredName) {
  NameHookFn saved = DoorNameHook;
  DoorNameHook = TranslateColourCodes;
  const struct {
    const char* Stored;
    // The lower-case g shows the order: casing is applied to the stored text, which begins with a
    // backtick, and the hook translates afterwards. The other way round the name would start with
    // G.
    std::string Shown;
  } cases[] = {
      {"`bgrim`2REAPER", "grim" + DLE + "C02reaper"},  // the kit keeps the rest lower case
      {"plain", "Plain"},
  };
  for (const auto& c : cases) {
    DoorSetUserName(c.Stored);
    EXPECT_EQ(DoorUserName(), c.Shown) << c.Stored;
  }
  // The name is global in the kit too, so it is emptied before the hook is put back.
  DoorSetUserName("");
  DoorNameHook = saved;
}

}  // namespace
