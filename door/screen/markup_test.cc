/*
 * Drives the ^P markup parser with byte strings and checks the actions, arguments, state and kept
 * sequence it leaves behind. Trace turns the actions into one line of words, so that inputs can be
 * compared as text; one overload starts from a fresh parser, the other lets a test carry state
 * from call to call. The remaining tests read the parser's fields directly, hold MarkupPlainRun
 * against repeated MarkupStep calls, and try all 256 byte values in the idle and code-letter
 * positions.
 */
#include "door/screen/markup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The actions a byte string gives, one word each, for comparing with a table.
std::string Trace(MarkupParser& p, const std::string& bytes) {
  std::string out;
  // The blank goes before every word but the first, so an expected string has no blank at its end.
  auto word = [&out](const std::string& w) {
    if (!out.empty()) out += ' ';
    out += w;
  };
  for (char c : bytes) {
    MarkupStep(p, uint8_t(c));
    // Must be read right after the step, since the next byte clears both arguments. The digits
    // stay apart instead of going through MarkupNumber: ^PX53 gives col(5,3), not 53.
    const std::string args = std::to_string(p.Arg1) + "," + std::to_string(p.Arg2);
    switch (p.Action) {
      // A byte inside a sequence adds no word, so a text that ends in mid-sequence just stops:
      // "ab^PX5" gives "a b".
      case MarkupAction::None: break;
      // Byte keeps the case as given, although SequenceBuffer holds the same letter upper-cased.
      case MarkupAction::Plain: word(std::string(1, char(p.Byte))); break;
      case MarkupAction::Invalid: word("bad(" + std::string(p.InvalidText()) + ")"); break;
      case MarkupAction::Background: word("bg(" + std::to_string(p.Arg1) + ")"); break;
      case MarkupAction::Foreground: word("fg(" + std::to_string(p.Arg1) + ")"); break;
      case MarkupAction::ColourPair: word("pair(" + args + ")"); break;
      case MarkupAction::Column: word("col(" + args + ")"); break;
      case MarkupAction::Row: word("row(" + args + ")"); break;
      case MarkupAction::MoveRight: word("right(" + args + ")"); break;
      case MarkupAction::ClearScreen: word("cls"); break;
      case MarkupAction::ClearEol: word("eol"); break;
      case MarkupAction::TargetBoth: word("both"); break;
      case MarkupAction::TargetLocal: word("local"); break;
      case MarkupAction::TargetRemote: word("remote"); break;
      case MarkupAction::Pause:
        // A NUL kind is spelled out, because the expected strings come from literals, which end at
        // their first NUL.
        word(p.PauseKind == 0 ? std::string("pause(NUL)") : "pause(" + std::string(1, p.PauseKind) + ")");
        break;
    }
  }
  return out;
}

std::string Trace(const std::string& bytes) {
  MarkupParser p;
  return Trace(p, bytes);
}

// Bytes is a std::string so that it can hold a NUL; PauseKindNul needs the constructor with a
// length of 3 for that.
struct TraceCase {
  const char* Name;
  std::string Bytes;
  std::string Expected;
};

// \x10 is written apart from the letter after it, so that "\x10" "C" is not read
// as the hex escape \x10C.
const std::vector<TraceCase> kTraceCases = {
    {"PlainKeepsCase", "aB", "a B"},
    {"ColourPair", "\x10" "C0A", "pair(0,10)"},
    {"ColourPairLowerCase", "\x10" "c9f", "pair(9,15)"},
    {"Background", "\x10" "B3", "bg(3)"},
    {"BackgroundHigh", "\x10" "bE", "bg(14)"},
    {"Foreground", "\x10" "Fc", "fg(12)"},
    {"Column", "\x10" "X53", "col(5,3)"},
    {"ColumnWithLeadingZero", "\x10" "x05", "col(0,5)"},
    {"Row", "\x10" "Y12", "row(1,2)"},
    {"MoveRight", "\x10" "+99", "right(9,9)"},
    {"ClearScreen", "\x10" "W", "cls"},
    {"ClearEol", "\x10" "z", "eol"},
    {"Targets", "\x10" "!\x10" "#\x10" "\"", "both local remote"},
    {"PauseKinds", "\x10" "P1\x10" "p2\x10" "P+\x10" "P ", "pause(1) pause(2) pause(+) pause( )"},
    {"PauseKindNul", std::string("\x10" "P\0", 3), "pause(NUL)"},
    {"InvalidLetter", "\x10" "k", "bad(K)"},
    {"InvalidHexDigit", "\x10" "C0G", "bad(C0G)"},
    {"InvalidFirstHexDigit", "\x10" "Cxy", "bad(CX) y"},
    {"DleDle", "\x10\x10" "a", "bad(\x10) a"},
    {"InvalidDecimal", "\x10" "X5a", "bad(X5A)"},
    {"InvalidFirstDecimal", "\x10" "03N", "bad(0) 3 N"},
    {"HexNotDecimal", "\x10" "YA1", "bad(YA) 1"},
    {"InvalidPauseKind", "\x10" "Px", "bad(PX)"},
    {"DashAndQWaitForALetter", "\x10" "-Q-C1E", "pair(1,14)"},
    {"DashThenPlainIsInvalid", "\x10" "-k", "bad(-K)"},
    {"NextByteStartsIdle", "\x10" "C07hello", "pair(0,7) h e l l o"},
    {"SequenceAfterInvalid", "\x10" "k\x10" "Z", "bad(K) eol"},
    {"IncompleteAtEnd", "ab\x10" "X5", "a b"},
};

// GoogleTest finds this by argument type and prints the case's name; otherwise a failure would
// show the struct's raw contents.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.Name; }

class MarkupTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(MarkupTrace, GivesTheActions) { EXPECT_EQ(Trace(GetParam().Bytes), GetParam().Expected); }

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, MarkupTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Markup, ASequenceIsCompletedByTheNextText) {
  MarkupParser p;
  EXPECT_EQ(Trace(p, "x\x10" "X5"), "x");
  // The first digit has been taken and the state waits for the second, which the next Trace call
  // supplies from the same parser.
  EXPECT_EQ(p.State, MarkupState::WantX2);
  EXPECT_EQ(Trace(p, "3abc"), "col(5,3) a b c");
}

TEST(Markup, SequenceBufferHoldsTheUpperCasedSequence) {
  MarkupParser p;
  Trace(p, "\x10" "c0");
  EXPECT_EQ(p.Sequence(), "\x10" "C0");
  Trace(p, "a");
  // A completed sequence stays readable until the following byte; the reset is done at the start
  // of a step, not at the end of the last one.
  EXPECT_EQ(p.Sequence(), "\x10" "C0A");
  Trace(p, "q");  // a new start after the complete sequence
  EXPECT_EQ(p.Sequence(), "Q");
}

TEST(Markup, ActionIsClearedForEveryByte) {
  MarkupParser p;
  // The final DLE follows a pair with arguments 1 and 14, so the zeros below show that they were
  // cleared and not merely never set.
  Trace(p, "\x10" "C1E\x10");
  EXPECT_EQ(p.Action, MarkupAction::None);
  EXPECT_EQ(p.Arg1, 0);
  EXPECT_EQ(p.Arg2, 0);
  EXPECT_EQ(p.PauseKind, ' ');
}

TEST(Markup, SequenceBufferIsHeldAtItsCapacity) {
  MarkupParser p;
  // A dash leaves the parser waiting for a code letter, so the sequence can grow without end while
  // its buffer cannot.
  const std::string dashes(100, '-');
  EXPECT_EQ(Trace(p, "\x10" + dashes), "");
  EXPECT_EQ(p.Sequence().size(), size_t(MarkupParser::kSequenceCapacity));
  // The DLE and 44 dashes fill the 45 places, so K is judged invalid but finds no room in the text
  // shown.
  EXPECT_EQ(Trace(p, "k"), "bad(" + std::string(MarkupParser::kSequenceCapacity - 1, '-') + ")");
  EXPECT_EQ(Trace(p, "\x10" "Z"), "eol");
}

// A plain run reads as many bytes as stepping reads as plain characters in a row,
// from whatever state a text leaves, and leaves the parser as those steps do.
TEST(Markup, PlainRunAgreesWithStepping) {
  std::vector<std::string> texts;
  for (const TraceCase& c : kTraceCases) texts.push_back(c.Bytes);
  texts.push_back("Hello \x10" "C07World\x10" "kab\x10" "-x\x10\x10" "yz");
  // Compares the buffers through Sequence(), because characters beyond SequenceLength are
  // leftovers that need not agree.
  auto same = [](const MarkupParser& a, const MarkupParser& b) {
    return a.State == b.State && a.Action == b.Action && a.Arg1 == b.Arg1 && a.Arg2 == b.Arg2 &&
           a.PauseKind == b.PauseKind && a.Byte == b.Byte && a.FirstDigit == b.FirstDigit &&
           a.Sequence() == b.Sequence();
  };
  for (const std::string& text : texts) {
    // Going up to text.size() also tries an empty rest, for which the run must be 0 and the parser
    // unchanged.
    for (size_t start = 0; start <= text.size(); ++start) {
      MarkupParser stepped;
      for (size_t i = 0; i < start; ++i) MarkupStep(stepped, uint8_t(text[i]));
      const std::string rest = text.substr(start);
      size_t plain = 0;
      MarkupParser after = stepped;
      while (plain < rest.size()) {
        // Each byte is tried on a copy, so the first byte that is not plain leaves no trace in
        // after.
        MarkupParser next = after;
        MarkupStep(next, uint8_t(rest[plain]));
        if (next.Action != MarkupAction::Plain) break;
        after = next;
        ++plain;
      }
      MarkupParser run = stepped;
      EXPECT_EQ(MarkupPlainRun(run, rest), plain) << text << " from " << start;
      EXPECT_TRUE(same(run, after)) << text << " from " << start;
    }
  }
}

TEST(Markup, EveryByteFromIdleIsPlainButDle) {
  for (int b = 0; b < 256; ++b) {
    MarkupParser p;
    MarkupStep(p, uint8_t(b));
    // The DLE shows nothing by itself; it only moves the parser on to wait for a code letter.
    if (b == 0x10) {
      EXPECT_EQ(p.Action, MarkupAction::None);
      EXPECT_EQ(p.State, MarkupState::Code);
    } else {
      EXPECT_EQ(p.Action, MarkupAction::Plain) << b;
      EXPECT_EQ(p.Byte, uint8_t(b));
    }
  }
}

TEST(Markup, EveryCodeLetterByteIsClassified) {
  // Letters that finish at once, letters that want arguments, and the dash and Q, which keep
  // waiting: none of them is invalid at this point.
  const std::string valid = "BCFPXY+WZ!#\"-Q";
  for (int b = 0; b < 256; ++b) {
    MarkupParser p;
    MarkupStep(p, 0x10);
    MarkupStep(p, uint8_t(b));
    // Letters count in either case; bytes from 128 up match nothing in the list and must come out
    // invalid.
    const char upper = char((b >= 'a' && b <= 'z') ? b - 32 : b);
    const bool known = b != 0 && valid.find(upper) != std::string::npos;
    EXPECT_EQ(p.Action == MarkupAction::Invalid, !known) << b;
  }
}

}  // namespace
