/*
 * Checks the exact bytes the output operations send to the caller and to the terminal, and the
 * colours, cursor and cells they leave in the local screen model. The ports are swapped for
 * lambdas that record into a FakeSides through a global pointer, so the fixture has to set that
 * pointer before an operation runs. The renderer and the screen model are statics that outlive a
 * test, which is why the fixture resets them on both ends. Tables compare whole byte strings,
 * while the single tests look at call counts, measuring, hooks, centring and pauses.
 */
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen/io.h"
#include "door/screen/screen_model.h"

namespace {

// The far sides of the output, recorded.
struct FakeSides {
  // Both strings grow over all calls until ClearSides; the call counters tell whether an operation
  // handed its bytes over in one piece.
  std::string Remote;
  std::string Terminal;
  int RemoteCalls = 0;
  int TerminalCalls = 0;
  // What IsLocal answers: true means there is no caller, and nothing may be added to Remote.
  bool Local = false;
  bool Active = true;
  int LimitChecks = 0;
  // Keys still to be read, front first. When it is empty the key port answers 13, so a pause ends
  // without any set-up.
  std::deque<uint8_t> Keys;
  int KeyReads = 0;
  std::string RemoteAtFirstKey;  // what the caller had been sent when the key wait began
};

// The port lambdas capture nothing, so they reach the running test's record through this pointer.
// It is null outside SetUp and TearDown.
FakeSides* fake = nullptr;

// Filled by position: caller sink, terminal present, terminal sink, local run, active, limit
// check, key. The two sinks take the same argument, so exchanging them would still compile.
const OutputPorts kFakePorts{
    [](std::string_view b) {
      fake->Remote.append(b);
      ++fake->RemoteCalls;
    },
    [] { return true; },
    [](std::string_view b) {
      fake->Terminal.append(b);
      ++fake->TerminalCalls;
    },
    [] { return fake->Local; },
    [] { return fake->Active; },
    [] { ++fake->LimitChecks; },
    []() -> uint8_t {
      // The old count is tested, so the snapshot is taken at the first read alone and a second
      // read cannot overwrite it.
      if (fake->KeyReads++ == 0) fake->RemoteAtFirstKey = fake->Remote;
      // Not zero, since a zero would make the pause read a second code.
      if (fake->Keys.empty()) return 13;
      uint8_t k = fake->Keys.front();
      fake->Keys.pop_front();
      return k;
    },
};

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the replacement below, because OutputPortsInUse returns a reference to the one
    // set of ports in use.
    saved_ports_ = OutputPortsInUse();
    saved_graphics_ = GraphicsMode;
    saved_hook_ = DoorCharHook;
    fake = &sides_;
    OutputPortsInUse() = kFakePorts;
    GraphicsMode = 1;
    DoorCharHook = nullptr;
    // Brings back colour 7 on 0, an idle parser, empty buffers, target Both and a fresh screen.
    // GraphicsMode and the hook are not part of it and are set separately.
    ResetRendererForTest();
  }
  void TearDown() override {
    // Also drops bytes still gathered, so none of them reach the restored ports.
    ResetRendererForTest();
    OutputPortsInUse() = saved_ports_;
    GraphicsMode = saved_graphics_;
    DoorCharHook = saved_hook_;
    fake = nullptr;
  }
  // Forgets what the sides received so far.
  void ClearSides() {
    // The renderer keeps its colours, cursor and parser state; only the record of bytes and calls
    // starts again.
    sides_.Remote.clear();
    sides_.Terminal.clear();
    sides_.RemoteCalls = 0;
    sides_.TerminalCalls = 0;
  }

  FakeSides sides_;

 private:
  OutputPorts saved_ports_{};
  int8_t saved_graphics_ = 1;
  CharHookFn saved_hook_ = nullptr;
};

// AnsiColour's order: reset, bold, blink, background, foreground. These stand for foregrounds 15,
// 7, 10 and 142 on background 0, spelled out so that a change in the sequence fails here.
const std::string kBrightWhite = "\x1b[0m\x1b[1m\x1b[40m\x1b[37m";
const std::string kGrey = "\x1b[0m\x1b[40m\x1b[37m";
const std::string kBrightGreen = "\x1b[0m\x1b[1m\x1b[40m\x1b[32m";
const std::string kBlinkingYellow = "\x1b[0m\x1b[1m\x1b[5m\x1b[40m\x1b[33m";

// One rendering case: the texts written in order and what each side receives.
struct WriteCase {
  const char* Name;
  int8_t Graphics;
  bool Local;
  // Each text is one DoorWrite call, and colours or an open sequence carry over from one to the
  // next.
  std::vector<std::string> Texts;
  std::string Remote;
  std::string Terminal;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.Name; }

class OutputWrites : public Output, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(OutputWrites, SendsExactBytes) {
  const WriteCase& c = GetParam();
  // Set here because SetUp has already put 1 in place for every test.
  GraphicsMode = c.Graphics;
  sides_.Local = c.Local;
  for (const std::string& text : c.Texts) DoorWrite(text);
  EXPECT_EQ(sides_.Remote, c.Remote);
  EXPECT_EQ(sides_.Terminal, c.Terminal);
}

// A colour pair sends its foreground first, still with the old background, then the new
// background: ^PC1E from 7 on 0 gives reset, bold, 40, 33 and then 44. A background digit above 7
// loses 8 and makes the foreground blink, so ^PC8E is 142 on 0 and no separate background follows.
// An empty centred pause measures 0 and lands on column 40.
const std::vector<WriteCase> kWriteCases = {
    {"UnchangedColourSendsNothing", 1, false, {"\x10" "C07hello"}, "hello", "hello"},
    {"RepeatedColourSentOnce", 1, false, {"\x10" "C0Aab\x10" "C0Acd", "\x10" "c0aef"},
     kBrightGreen + "abcdef", kBrightGreen + "abcdef"},
    {"ForegroundAlone", 1, false, {"\x10" "F4x\x10" "F4y"}, "\x1b[0m\x1b[40m\x1b[31mxy",
     "\x1b[0m\x1b[40m\x1b[31mxy"},
    {"BackgroundAlone", 1, false, {"\x10" "B3x\x10" "B3y"}, "\x1b[46mxy", "\x1b[46mxy"},
    // The background is compared before its bright half is folded down.
    {"BrightBackgroundFoldsDown", 1, false, {"\x10" "B8x"}, "\x1b[40mx", "\x1b[40mx"},
    {"BlinkingYellow", 1, false, {"\x10" "C8E"}, "\x1b[0m\x1b[1m\x1b[5m\x1b[40m\x1b[33m",
     "\x1b[0m\x1b[1m\x1b[5m\x1b[40m\x1b[33m"},
    {"YellowOnBlue", 1, false, {"\x10" "C1E"}, "\x1b[0m\x1b[1m\x1b[40m\x1b[33m\x1b[44m",
     "\x1b[0m\x1b[1m\x1b[40m\x1b[33m\x1b[44m"},
    {"ColumnCompletedByNextText", 1, false, {"ab\x10" "X5", "3cd"}, "ab\x1b[1;53Hcd", "ab\x1b[1;53Hcd"},
    {"InvalidLetterShownUpperCase", 1, false, {"\x10" "k"}, "K", "K"},
    {"InvalidColourShownUpperCase", 1, false, {"\x10" "c0g!"}, "C0G!", "C0G!"},
    {"DleDleShowsOneDle", 1, false, {"a\x10\x10" "b"}, "a\x10" "b", "a\x10" "b"},
    {"BadFirstDigit", 1, false, {"\x10" "03N"}, "03N", "03N"},
    {"MoveRightHeldAtEighty", 1, false, {"\x10" "X30\x10" "+99"}, "\x1b[1;30H\x1b[1;80H",
     "\x1b[1;30H\x1b[1;80H"},
    {"MoveRightWithinRow", 1, false, {"\x10" "X30\x10" "+05"}, "\x1b[1;30H\x1b[1;35H",
     "\x1b[1;30H\x1b[1;35H"},
    {"RowKeepsColumn", 1, false, {"abcd\x10" "Y07"}, "abcd\x1b[7;5H", "abcd\x1b[7;5H"},
    {"ClearScreenHomes", 1, false, {"x\x10" "Wy"}, "x\x1b[2J\x1b[Hy", "x\x1b[2J\x1b[Hy"},
    {"ClearEol", 1, false, {"x\x10" "Z"}, "x\x1b[0K", "x\x1b[0K"},
    {"LocalOnlyTextAndColour", 1, false, {"\x10#\x10" "C0Ax\x10!\x10" "C0Ay"}, "y", kBrightGreen + "xy"},
    {"RemoteOnlyText", 1, false, {"\x10\"ab\x10!c"}, "abc", "c"},
    // The local screen takes the colour whatever the target, so the terminal shows b in it.
    {"RemoteOnlyColour", 1, false, {"\x10\"\x10" "C0Aa\x10!\x10" "C0Ab"}, kBrightGreen + "ab",
     kBrightGreen + "b"},
    {"NoGraphicsNoColourToCaller", 0, false,
     {"\x10" "C0Aa\x10" "X10\x10" "Y05\x10" "+02\x10" "W\x10" "Z"},
     "a\x1b[1;10H\x1b[5;10H\x1b[5;12H\x1b[2J\x1b[H\x1b[0K",
     kBrightGreen + "a\x1b[1;10H\x1b[5;10H\x1b[5;12H\x1b[2J\x1b[H\x1b[0K"},
    {"LocalRunSendsNothingToCaller", 1, true, {"\x10" "C0Aa\x10" "X10\x10" "W"}, "",
     kBrightGreen + "a\x1b[1;10H\x1b[2J\x1b[H"},
    {"TextCutAt255", 1, false, {std::string(300, 'x')}, std::string(255, 'x'), std::string(255, 'x')},
    {"TrailingPauseCodeGetsDefaultKind", 1, false, {"ab\x10P"},
     "ab" + kBrightWhite + "<PAUSE>" + std::string(7, '\b') + "\x1b[0K" + kGrey,
     "ab" + kBrightWhite + "<PAUSE>" + std::string(7, '\b') + "\x1b[0K" + kGrey},
    {"SilentPause", 1, false, {"ab\x10P1cd"}, "ab\x1b[0Kcd", "ab\x1b[0Kcd"},
    {"CentredPause", 1, false, {"ab\x10P2"}, "ab\x1b[1;40H\x1b[0K", "ab\x1b[1;40H\x1b[0K"},
    // The colours in force before the pause come back with their blink bit.
    {"SilentPauseKeepsBlink", 1, false, {"\x10" "C8E\x10P1x"}, kBlinkingYellow + "\x1b[0Kx",
     kBlinkingYellow + "\x1b[0Kx"},
    {"DefaultPauseRestoresBlink", 1, false, {"\x10" "C8E\x10P"},
     kBlinkingYellow + kBrightWhite + "<PAUSE>" + std::string(7, '\b') + "\x1b[0K" + kBlinkingYellow,
     kBlinkingYellow + kBrightWhite + "<PAUSE>" + std::string(7, '\b') + "\x1b[0K" + kBlinkingYellow},
};

INSTANTIATE_TEST_SUITE_P(Table, OutputWrites, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Output, ColoursAreRemembered) {
  DoorWrite("\x10" "C8E");
  // 142 is 14 plus 128: the 8 of the background digit folds to 0 and turns into the blink bit.
  EXPECT_EQ(CurrentForeground(), 142);
  EXPECT_EQ(CurrentBackground(), 0);
  EXPECT_EQ(LocalScreen().Foreground(), 142);
  DoorWrite("\x10" "C1E");
  EXPECT_EQ(CurrentForeground(), 14);
  EXPECT_EQ(CurrentBackground(), 1);
  EXPECT_EQ(LocalScreen().Background(), 1);
}

TEST_F(Output, RemoteOnlyColourStillReachesTheLocalScreen) {
  // x is for the caller alone and never enters the model, so y is the character in the first cell.
  DoorWrite("\x10\"\x10" "C4Bx\x10!y");
  EXPECT_EQ(sides_.Terminal, "\x1b[0m\x1b[1m\x1b[40m\x1b[36m\x1b[41my");
  EXPECT_EQ(LocalScreen().Foreground(), 11);
  EXPECT_EQ(LocalScreen().Background(), 4);
  // This second model gets only the raw terminal bytes. Its cell must match the one in the local
  // screen, which was told the colours as numbers along with the sequence.
  ScreenModel terminal;
  terminal.Feed(sides_.Terminal);
  EXPECT_EQ(terminal.Cell(1, 1).Attr, LocalScreen().Cell(1, 1).Attr);
  // The background is the high half and the foreground the low half: 4 and 11 give 0x4b.
  EXPECT_EQ(terminal.Cell(1, 1).Attr, 0x4b);
}

TEST_F(Output, SetColourFunctionsSendTheSequences) {
  SetForeground(15);
  SetBackground(2);
  // Both halves are already in force, so this call adds nothing to what the two before it sent.
  SetColourPair(2, 15);
  EXPECT_EQ(sides_.Remote, kBrightWhite + "\x1b[42m");
  SetColourPair(0, 7);
  // The foreground changes first, while the background is still 2, hence 42 inside its sequence
  // and 40 after it.
  EXPECT_EQ(sides_.Remote, kBrightWhite + "\x1b[42m" + "\x1b[0m\x1b[42m\x1b[37m\x1b[40m");
}

TEST_F(Output, WriteLnEndsTheLineInOneCallPerSide) {
  DoorWriteLn("\x10" "C0AHello\x10" "C07 there");
  EXPECT_EQ(sides_.Remote, kBrightGreen + "Hello" + kGrey + " there\r\n");
  // The text and its line end are performed before a single flush, so colours, characters and CR
  // LF travel together.
  EXPECT_EQ(sides_.RemoteCalls, 1);
  EXPECT_EQ(sides_.TerminalCalls, 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(Output, LimitsAreCheckedBeforeEachPlainCharacterWhileActive) {
  DoorWrite("ab\x10" "C0Acd\x10" "k");
  // Four written characters plus the K of the invalid sequence make five; the colour codes are not
  // counted.
  EXPECT_EQ(sides_.LimitChecks, 5);
  sides_.Active = false;
  DoorWrite("ef");
  EXPECT_EQ(sides_.LimitChecks, 5);
}

TEST_F(Output, PlainTextMeasures) {
  struct Case {
    std::string Text;
    std::string Visible;
  };
  // The hidden codes include cursor, clearing and target commands, none of which may act here. In
  // the last case 250 characters leave room for 5 of the 7 in <PAUSE>.
  const std::vector<Case> cases = {
      {"\x10" "C07abcde", "abcde"},
      {"\x10" "C1Eab\x10" "X40\x10" "#", "ab"},
      {"\x10" "X10\x10" "Y05\x10" "+02\x10" "W\x10" "Z\x10!ab", "ab"},
      {"ab\x10P", "ab<PAUSE>"},
      {"ab\x10P1\x10P2", "ab"},
      {"x\x10P+y", "x<PAUSE>y"},
      {"\x10" "k\x10" "C0G", "KC0G"},
      {std::string(300, 'x'), std::string(255, 'x')},
      {std::string(250, 'y') + "\x10" "P0", std::string(250, 'y') + "<PAUS"},
  };
  for (const Case& c : cases) {
    // Measuring steps the same parser that writing uses, so one case could leave a sequence open
    // for the next.
    ResetRendererForTest();
    EXPECT_EQ(DoorPlainText(c.Text), c.Visible) << c.Text;
    // Measuring changes no colour, cursor or target.
    EXPECT_EQ(CurrentForeground(), 7) << c.Text;
    EXPECT_EQ(CurrentBackground(), 0) << c.Text;
    EXPECT_EQ(OutputTarget, Both) << c.Text;
    EXPECT_EQ(CursorColumn(), 1) << c.Text;
  }
  EXPECT_EQ(sides_.Remote, "");
  EXPECT_EQ(sides_.Terminal, "");
  // A pause code is only measured; it must not wait for a key.
  EXPECT_EQ(sides_.KeyReads, 0);
}

TEST_F(Output, MeasuringCompletesASequenceLeftOpen) {
  EXPECT_EQ(DoorPlainText("ab\x10" "X"), "ab");
  // The parser was left waiting for two column digits, so 12 is swallowed as column 12 and only cd
  // is visible.
  EXPECT_EQ(DoorPlainText("12cd"), "cd");
  EXPECT_EQ(sides_.Remote, "");
}

TEST_F(Output, CharacterHookRunsBeforeTheParser) {
  // A lambda made here cannot be the hook named in DoorTextHook.For, so Prepare calls it byte by
  // byte.
  DoorCharHook = [](char c) -> std::string {
    if (c == '`') return "\x10" "C0A";
    return std::string(1, c);
  };
  DoorWrite("`hi");
  EXPECT_EQ(sides_.Remote, kBrightGreen + "hi");
  EXPECT_EQ(DoorPlainText("`hi`"), "hi");
  DoorCharHook = [](char c) -> std::string { return std::string(10, c); };
  // 30 bytes of ten characters each make 300, cut to 255 after the hook has run.
  EXPECT_EQ(DoorPlainText(std::string(30, 'z')), std::string(255, 'z'));
}

// At namespace scope because a lambda that captures cannot become the plain function pointer
// DoorCharHook takes.
int hook_calls = 0;

TEST_F(Output, HookSeesEveryByteEvenPastTheCut) {
  hook_calls = 0;
  DoorCharHook = [](char c) -> std::string {
    ++hook_calls;
    return std::string(3, c);
  };
  DoorWrite(std::string(100, 'q'));
  // Three characters per byte reach 255 at the 85th byte, yet the hook must still get the other
  // 15.
  EXPECT_EQ(hook_calls, 100);
  EXPECT_EQ(sides_.Remote, std::string(255, 'q'));
}

struct CentreCase {
  const char* Name;
  std::string Text;
  std::string Remote;
};

void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.Name; }

class OutputCentres : public Output, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(OutputCentres, StartsWhereHalfTheVisibleTextIsLeftOfForty) {
  // Sets row 3, which the centring must keep; the bytes of this move are then forgotten.
  DoorGotoXY(5, 3);
  ClearSides();
  DoorWriteCentered(GetParam().Text);
  EXPECT_EQ(sides_.Remote, GetParam().Remote);
}

// The start is 40 - n / 2 with whole-number division: 10 gives 35, 79 gives 40 - 39 = 1. From 80
// on it is 0 or less, so no move is sent and the text starts at the present column.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputCentres,
    ::testing::Values(CentreCase{"TenCharacters", "0123456789", "\x1b[3;35H0123456789"},
                      CentreCase{"CodesCountNothing", "\x10" "C07\x10" "Z0123456789",
                                 "\x1b[3;35H\x1b[0K0123456789"},
                      CentreCase{"Empty", "", "\x1b[3;40H"},
                      CentreCase{"SeventyNine", std::string(79, 'a'), "\x1b[3;1H" + std::string(79, 'a')},
                      CentreCase{"Eighty", std::string(80, 'b'), std::string(80, 'b')},
                      CentreCase{"EightyOne", std::string(81, 'c'), std::string(81, 'c')}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Output, CentringWritesWhatItMeasured) {
  // A sequence left open by the previous text is completed by the centred text
  // both when it is measured and when it is written.
  DoorWrite("\x10" "X5");
  // Measured as abc, three characters, so it starts at 40 - 1 = 39. The parser is put back after
  // measuring, and the 3 then completes column 53 a second time.
  DoorWriteCentered("3abc");
  EXPECT_EQ(sides_.Remote, "\x1b[1;39H\x1b[1;53Habc");
}

TEST_F(Output, PauseWaitsAfterThePromptIsOut) {
  DoorWrite("\x10" "C0Aab\x10P");
  EXPECT_EQ(sides_.KeyReads, 1);
  // The prompt has to be flushed before the key is awaited, or the caller would face a wait with
  // nothing on the screen.
  EXPECT_EQ(sides_.RemoteAtFirstKey, kBrightGreen + "ab" + kBrightWhite + "<PAUSE>");
  EXPECT_EQ(CurrentForeground(), 10);
  // Seven backspaces return over the prompt to just after ab, and the rest of the line is erased
  // from there.
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(LocalScreen().RowText(1), "ab");
}

TEST_F(Output, PauseReadsBothCodesOfAnExtendedKey) {
  // The leading 0 announces a second code, so 72 is read as well and x stays for a later read.
  sides_.Keys = {0, 72, 'x'};
  DoorWrite("\x10P1");
  EXPECT_EQ(sides_.KeyReads, 2);
  EXPECT_EQ(sides_.Keys.size(), 1u);
}

TEST_F(Output, CentredPauseLeavesTheCursorAtForty) {
  DoorWrite("ab\x10P2");
  // An empty prompt has no width: 40 - 0 / 2 is 40.
  EXPECT_EQ(CursorColumn(), 40);
  EXPECT_EQ(DoorPlainText("ab\x10P2"), "ab");
}

TEST_F(Output, DoorPauseReturnsToColumnOne) {
  DoorGotoXY(1, 4);
  DoorWrite("abc");
  ClearSides();
  DoorPause();
  // The old colour returns before the move to column 1. The prompt began at column 4, so erasing
  // from there leaves abc standing.
  EXPECT_EQ(sides_.Remote,
            kBrightWhite + "<PAUSE>" + std::string(7, '\b') + "\x1b[0K" + kGrey + "\x1b[4;1H");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(LocalScreen().RowText(4), "abc");
}

TEST_F(Output, PausePromptCentred) {
  DoorPausePrompt(true, "\x10" "C0E[more]");
  // Only the six visible characters of the prompt count, both for the column, 40 - 3 = 37, and for
  // the backspaces.
  EXPECT_EQ(sides_.Remote, "\x1b[1;37H\x1b[0m\x1b[1m\x1b[40m\x1b[33m[more]" + std::string(6, '\b') +
                               "\x1b[0K" + kGrey);
  EXPECT_EQ(CursorColumn(), 37);
}

TEST_F(Output, CursorOperationsSendWhateverTheGraphicsMode) {
  GraphicsMode = 0;
  DoorGotoXY(12, 7);
  DoorClearEol();
  DoorClearScreen();
  // Mode 0 holds back colour sequences alone; cursor and clearing codes still go to the caller.
  EXPECT_EQ(sides_.Remote, "\x1b[7;12H\x1b[0K\x1b[2J\x1b[H");
  EXPECT_EQ(sides_.Terminal, sides_.Remote);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(Output, LocalScreenOperationsStayLocal) {
  // These bytes skip the parser and the target setting and go straight to the screen model and the
  // terminal.
  LocalSend("abc");
  EXPECT_EQ(CursorColumn(), 4);
  ClearLocalScreen();
  EXPECT_EQ(sides_.Terminal, "abc\x1b[2J\x1b[H");
  EXPECT_EQ(sides_.Remote, "");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(LocalScreen().RowText(1), "");
}

TEST_F(Output, ScreenModelFollowsTheLocalSide) {
  DoorWrite("\x10" "W\x10" "Y10\x10" "X20\x10" "C1Ehello");
  EXPECT_EQ(CursorRow(), 10);
  // hello fills columns 20 to 24, so the cursor rests at 25 and 19 blanks stand before the word.
  EXPECT_EQ(CursorColumn(), 25);
  EXPECT_EQ(LocalScreen().RowText(10), std::string(19, ' ') + "hello");
  // Cell takes the column first, then the row; 0x1e is yellow, 14, on blue, 1.
  EXPECT_EQ(LocalScreen().Cell(20, 10).Attr, 0x1e);
}

}  // namespace
