/*
 * Checks the screen model in two ways: against libvterm, and against expected values written out
 * by hand. The streams in kStreams go through both terminals, then cursor and row text are
 * compared; the same streams fed byte by byte must end like one whole Feed. Those comparisons read
 * no attributes, so colours and erased cells are checked directly on the model, and FeedColour is
 * held against Feed on twin models.
 */
#include "door/screen/screen_model.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <ostream>
#include <string>
#include <vector>

#include "door/screen/output.h"

namespace {

// libvterm as the reference terminal, 80 x 25, bytes taken as they are.
class ReferenceTerminal {
 public:
  // vterm_new takes rows before columns. The VTerm owns its state and screen objects, so
  // vterm_free alone releases all three.
  ReferenceTerminal() : vt_(vterm_new(ScreenModel::kRows, ScreenModel::kColumns)) {
    // With UTF-8 off, a byte from 0x80 up stands alone instead of opening a multi-byte character.
    vterm_set_utf8(vt_, 0);
    state_ = vterm_obtain_state(vt_);
    vterm_state_reset(state_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~ReferenceTerminal() { vterm_free(vt_); }
  // A copy would hold the same VTerm and free it twice.
  ReferenceTerminal(const ReferenceTerminal&) = delete;
  ReferenceTerminal& operator=(const ReferenceTerminal&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // libvterm counts positions from 0, the model's accessors from 1.
  int Column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
  }
  int Row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row + 1;
  }
  std::string RowText(int row) const {
    // The text comes back as UTF-8, at up to four bytes a character.
    char buf[ScreenModel::kColumns * 4];
    // The ends are exclusive: row 25 is asked for as rows 24 to 25, columns 0 to 80.
    VTermRect rect{row - 1, row, 0, ScreenModel::kColumns};
    size_t n = vterm_screen_get_text(screen_, buf, sizeof buf, rect);
    std::string text(buf, n);
    // Trimmed as ScreenModel::RowText trims, so erased cells and written spaces at a row's end
    // compare alike.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  VTerm* vt_;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// Ten characters repeated 8 times fill one row exactly, the point at which a wrap becomes pending.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Numbered lines, enough to fill and scroll the screen.
std::string Lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// Name becomes part of the GoogleTest test name, so it must be unique in the table and free of
// spaces and punctuation.
struct StreamCase {
  const char* Name;
  std::string Bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// escape bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.Name; }

// The model's 2J also homes the cursor; libvterm's does not, so every clear here is
// followed by ESC[H, as the door sends it.
const std::vector<StreamCase> kStreams = {
    {"PlainText", "hello"},
    {"CarriageReturn", "hello\rab"},
    {"LineFeedKeepsColumn", "abc\ndef"},
    {"CrLf", "one\r\ntwo\r\nthree"},
    {"Backspace", "abcd\b\bX"},
    {"BackspaceAtColumnOne", "\b\bA"},
    {"Goto", "\x1b[10;20Hx"},
    {"GotoDefaults", "abc\x1b[Hz"},
    {"GotoRowOnly", "\x1b[7Hq"},
    {"GotoClampedOutside", "\x1b[99;99Hx"},
    {"GotoZero", "\x1b[0;0Hx"},
    {"GotoWithF", "\x1b[3;4fy"},
    {"ClearThenHome", "abc\r\ndef\x1b[2J\x1b[Hxy"},
    {"ClearEol", "abcdef\x1b[4D\x1b[0Kz"},
    {"ClearEolShort", "abcdef\r\x1b[Kq"},
    {"CursorMoves", "\x1b[5;5H\x1b[2A\x1b[3C\x1b[B\x1b[D*"},
    {"ExactlyEightyColumns", Repeat("0123456789", 8)},
    {"EightyThenCrLf", Repeat("0123456789", 8) + "\r\nnext"},
    {"WrapToNextRow", Repeat("0123456789", 8) + "AB"},
    {"EightyThenBackspace", Repeat("0123456789", 8) + "\bX"},
    {"EightyThenCr", Repeat("0123456789", 8) + "\rX"},
    {"EightyThenClearEol", Repeat("0123456789", 8) + "\x1b[K"},
    {"EightyThenClearEolThenText", Repeat("0123456789", 8) + "\x1b[KQ"},
    {"WrapOnLastRow", "\x1b[25;1H" + Repeat("abcdefghij", 8) + "xyz"},
    {"ScrollAtRow25", Lines(30)},
    {"ScrollByLfOnly", "\x1b[25;10Hz\n\n\nw"},
    {"LongTextWrapsSeveralRows", Repeat("The quick brown fox. ", 12)},
    {"BellMovesNothing", "ab\acd"},
    {"ColoursMoveNothing", "\x1b[0m\x1b[1m\x1b[5m\x1b[44m\x1b[33mab\x1b[0mc"},
    {"DoorStyleScreen",
     "\x1b[2J\x1b[H\x1b[0m\x1b[1m\x1b[40m\x1b[32mTitle\r\n\r\n\x1b[5;35HCentred\x1b[0K\r\n" +
         Lines(26) + "\x1b[12;1Hend"},
};

class ScreenModelAgrees : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ScreenModelAgrees, WithLibvterm) {
  const StreamCase& c = GetParam();
  ScreenModel model;
  ReferenceTerminal reference;
  model.Feed(c.Bytes);
  reference.Feed(c.Bytes);
  // After exactly 80 characters the column must read 80, not 81 or 1; streams with text after that
  // show where the wrap puts it.
  EXPECT_EQ(model.CursorColumn(), reference.Column());
  EXPECT_EQ(model.CursorRow(), reference.Row());
  for (int row = 1; row <= ScreenModel::kRows; ++row)
    EXPECT_EQ(model.RowText(row), reference.RowText(row)) << "row " << row;
}

// Every sequence is cut between all its bytes, so the parser state and half-read parameters must
// survive from call to call.
TEST_P(ScreenModelAgrees, WhenFedOneByteAtATime) {
  const StreamCase& c = GetParam();
  ScreenModel whole;
  ScreenModel split;
  whole.Feed(c.Bytes);
  for (char b : c.Bytes) split.Feed(std::string(1, b));
  EXPECT_EQ(split.CursorColumn(), whole.CursorColumn());
  EXPECT_EQ(split.CursorRow(), whole.CursorRow());
  for (int row = 1; row <= ScreenModel::kRows; ++row) EXPECT_EQ(split.RowText(row), whole.RowText(row));
}

INSTANTIATE_TEST_SUITE_P(Streams, ScreenModelAgrees, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ScreenModel, ClearScreenHomesTheCursor) {
  ScreenModel model;
  // The text leaves the cursor at column 13 of row 10, so position 1, 1 can only come from the
  // clear.
  model.Feed("\x1b[10;10Habc\x1b[2J");
  EXPECT_EQ(model.CursorColumn(), 1);
  EXPECT_EQ(model.CursorRow(), 1);
  EXPECT_EQ(model.RowText(10), "");
}

// Foreground has 8 added for bold and 128 for blink: BlinkingYellow is 6 + 8 + 128 = 142.
struct ColourCase {
  const char* Name;
  std::string Bytes;
  uint8_t Foreground;
  uint8_t Background;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.Name; }

class ScreenModelColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ScreenModelColour, FollowsSgr) {
  const ColourCase& c = GetParam();
  ScreenModel model;
  model.Feed(c.Bytes);
  // The sequences place no character, so x lands in cell (1, 1) with the colour they left.
  model.Feed("x");
  EXPECT_EQ(model.Foreground(), c.Foreground);
  EXPECT_EQ(model.Background(), c.Background);
  // The mask keeps the four colour bits and blink; RedOnBlue expects 4 | (1 << 4) = 0x14.
  const uint8_t attr = uint8_t((c.Foreground & 0x8f) | (c.Background << 4));
  EXPECT_EQ(model.Cell(1, 1).Attr, attr);
  EXPECT_EQ(model.Cell(1, 1).Char, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Sgr, ScreenModelColour,
    ::testing::Values(ColourCase{"Default", "", 7, 0},
                      ColourCase{"BrightGreen", "\x1b[0m\x1b[1m\x1b[40m\x1b[32m", 10, 0},
                      ColourCase{"BlinkingYellow", "\x1b[0m\x1b[1m\x1b[5m\x1b[40m\x1b[33m", 142, 0},
                      ColourCase{"RedOnBlue", "\x1b[31;44m", 4, 1},
                      ColourCase{"CyanOnBrown", "\x1b[36m\x1b[43m", 3, 6},
                      ColourCase{"ResetAfterColour", "\x1b[1;5;35;47m\x1b[0m", 7, 0},
                      ColourCase{"EmptySgrResets", "\x1b[1;33m\x1b[m", 7, 0},
                      ColourCase{"NormalIntensity", "\x1b[1;34m\x1b[22m", 1, 0},
                      ColourCase{"DefaultColours", "\x1b[1;34;42m\x1b[39;49m", 15, 0},
                      ColourCase{"UnknownParametersIgnored", "\x1b[4;7;32m", 2, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ScreenModel, SetColourColoursTheNextCharacters) {
  ScreenModel model;
  // The expected attribute is 0x80 for blink, 0x10 for background 1 and 0x0e for the colour,
  // together 0x9e.
  model.SetColour(0x8e, 1);
  model.Feed("y");
  EXPECT_EQ(model.Foreground(), 0x8e);
  EXPECT_EQ(model.Cell(1, 1).Attr, 0x9e);
}

// The kit's colour sequences told as colours leave the model as reading them does:
// every colour AnsiColour makes and every background alone, from a model in some
// colour and from one inside an unfinished sequence.
TEST(ScreenModel, FeedColourLeavesWhatFeedingTheSequenceLeaves) {
  // Indexed by PC colour, so blue, PC 1, is ANSI 44 and red, PC 4, is 41.
  const char* kBackgrounds[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                 "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};
  struct Told {
    std::string Sgr;
    uint8_t Foreground;
    uint8_t Background;
    bool KeepsForeground;  // a background alone: the model's foreground is told
  };
  std::vector<Told> cases;
  for (int b = 0; b < 8; ++b) {
    // Runs from 0 to 15, jumps to 128, runs on to 143, and 143 + 113 = 256 ends it: sixteen
    // colours, steady and blinking.
    for (int f = 0; f < 256; f += (f & 15) == 15 ? 113 : 1)
      cases.push_back({AnsiColour(uint8_t(b), uint8_t(f)), uint8_t(f), uint8_t(b), false});
    cases.push_back({kBackgrounds[b], 0, uint8_t(b), true});
  }
  // The first two starts leave the parser in the ground state, where FeedColour sets the colours
  // directly; the last two leave a CSI open, where it has to read the bytes.
  for (const char* before : {"", "\x1b[1;5;33;41mab", "\x1b[", "\x1b[3"}) {
    for (const Told& c : cases) {
      ScreenModel read, told;
      read.Feed(before);
      told.Feed(before);
      read.Feed(c.Sgr);
      // For a background alone, the present foreground is read before the call and passed back in,
      // bold and blink included.
      told.FeedColour(c.Sgr, c.KeepsForeground ? told.Foreground() : c.Foreground, c.Background);
      read.Feed("x");
      told.Feed("x");
      EXPECT_EQ(told.Foreground(), read.Foreground()) << before << " " << c.Sgr.substr(1);
      EXPECT_EQ(told.Background(), read.Background()) << before << " " << c.Sgr.substr(1);
      // The x moved the cursor one to the right, so its cell is the column before.
      EXPECT_EQ(told.Cell(told.CursorColumn() - 1, told.CursorRow()).Attr,
                read.Cell(read.CursorColumn() - 1, read.CursorRow()).Attr);
      EXPECT_EQ(told.CursorColumn(), read.CursorColumn());
    }
  }
}

TEST(ScreenModel, EraseTakesTheCurrentBackground) {
  ScreenModel model;
  // After the carriage return, 3C moves to column 4 and K erases from there on; 0x17 is background
  // 1 with foreground 7.
  model.Feed("abcdef\r\x1b[44m\x1b[3C\x1b[K");
  EXPECT_EQ(model.RowText(1), "abc");
  EXPECT_EQ(model.Cell(3, 1).Attr, 0x07);
  EXPECT_EQ(model.Cell(4, 1).Attr, 0x17);
  EXPECT_EQ(model.Cell(80, 1).Attr, 0x17);
}

TEST(ScreenModel, ScrollMovesRowsUp) {
  ScreenModel model;
  // The last line feed comes without a carriage return, so the cursor stays at column 7, after the
  // six letters.
  model.Feed("top\r\n\x1b[25;1Hbottom\n");
  EXPECT_EQ(model.RowText(24), "bottom");
  EXPECT_EQ(model.RowText(25), "");
  EXPECT_EQ(model.RowText(1), "");  // "top" scrolled away
  EXPECT_EQ(model.CursorRow(), 25);
  EXPECT_EQ(model.CursorColumn(), 7);
}

TEST(ScreenModel, UninterpretedControlBytesAreShown) {
  ScreenModel model;
  // The tab, 0x09, fills one cell like the rest, so six bytes end at column 7.
  model.Feed(std::string("a\x10\x01\x7f\x09z", 6));
  EXPECT_EQ(model.Cell(2, 1).Char, 0x10);
  EXPECT_EQ(model.Cell(3, 1).Char, 0x01);
  EXPECT_EQ(model.Cell(4, 1).Char, 0x7f);
  EXPECT_EQ(model.Cell(5, 1).Char, 0x09);
  EXPECT_EQ(model.CursorColumn(), 7);
}

TEST(ScreenModel, BellsAreCountedNotShown) {
  ScreenModel model;
  model.Feed("\a\ax\a");
  EXPECT_EQ(model.BellCount(), 3);
  EXPECT_EQ(model.RowText(1), "x");
}

TEST(ScreenModel, OversizedAndManyParametersStayOnScreen) {
  ScreenModel model;
  // Both numbers stop at 9999 while being read, then CsiDispatch clamps them to row 25, column 80.
  model.Feed("\x1b[99999999999;88888888888H" "a");
  EXPECT_EQ(model.Cell(80, 25).Char, 'a');
  // This gives 41 parameters for 16 slots; H uses the first two, both 1. The move also clears the
  // wrap left by a in the last column, so b does not scroll the screen.
  model.Feed("\x1b[" + Repeat("1;", 40) + "2H" "b");
  EXPECT_EQ(model.Cell(1, 1).Char, 'b');
}

TEST(ScreenModel, PrivateSequencesAreIgnored) {
  ScreenModel model;
  // Each sequence is read through its final byte, so none of it shows up as text.
  model.Feed("ab\x1b[?25l\x1b[?7hc");
  EXPECT_EQ(model.RowText(1), "abc");
}

TEST(ScreenModel, ResetBlanksEverything) {
  ScreenModel model;
  // The stream stops inside ESC[5. If Reset kept that state, the later H would move the cursor to
  // row 5 instead of being shown.
  model.Feed("\x1b[1;33mtext\a\x1b[5");
  model.Reset();
  EXPECT_EQ(model.RowText(1), "");
  EXPECT_EQ(model.Foreground(), 7);
  EXPECT_EQ(model.BellCount(), 0);
  model.Feed("H");  // the half-read sequence is gone
  EXPECT_EQ(model.RowText(1), "H");
}

}  // namespace
