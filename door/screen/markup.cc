/*
 * Parses text with embedded DLE codes one byte at a time, keeping all progress in the MarkupParser
 * so a sequence may be split between calls. MarkupStep takes a byte and leaves its result in
 * Action: None while a sequence is under way, Plain for ordinary text, Invalid, or the finished
 * code with its arguments. Those results last only until the next step, so they have to be read
 * after each one. MarkupPlainRun is the shortcut that passes over a stretch of plain text in one
 * go.
 */
#include "door/screen/markup.h"

#include <cstring>

namespace {

constexpr uint8_t kDle = 0x10;

// ASCII letters only; bytes from 0x80 up pass unchanged whatever the locale.
uint8_t Upper(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 'a' + 'A') : b; }

// The value of an upper-cased hex digit, or -1.
int HexValue(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

int DecimalValue(uint8_t b) { return (b >= '0' && b <= '9') ? b - '0' : -1; }

bool IsPauseKind(uint8_t b) { return (b >= '0' && b <= '9') || b == '+' || b == 0 || b == ' '; }

void Finish(MarkupParser& p, MarkupAction action) {
  p.State = MarkupState::Complete;
  p.Action = action;
}

// The first digit of a two-digit argument: the next state on a digit, else invalid.
void TakeFirstDigit(MarkupParser& p, uint8_t b, MarkupState next) {
  int v = DecimalValue(b);
  if (v < 0) {
    p.Action = MarkupAction::Invalid;
    return;
  }
  // The digit waits in FirstDigit because MarkupStep zeroes Arg1 and Arg2 at every byte.
  p.FirstDigit = uint8_t(v);
  p.State = next;
}

void TakeSecondDigit(MarkupParser& p, uint8_t b, MarkupAction action) {
  int v = DecimalValue(b);
  if (v < 0) {
    p.Action = MarkupAction::Invalid;
    return;
  }
  // The digits stay separate: DLE X 4 2 ends with Arg1 4 and Arg2 2, not 42.
  p.Arg1 = p.FirstDigit;
  p.Arg2 = uint8_t(v);
  Finish(p, action);
}

void TakeHex(MarkupParser& p, uint8_t b, MarkupAction action) {
  int v = HexValue(b);
  if (v < 0) {
    p.Action = MarkupAction::Invalid;
    return;
  }
  p.Arg1 = uint8_t(v);
  Finish(p, action);
}

void CodeLetter(MarkupParser& p, uint8_t b) {
  switch (b) {
    case 'B': p.State = MarkupState::WantB; break;
    case 'C': p.State = MarkupState::WantC1; break;
    case 'F': p.State = MarkupState::WantF; break;
    case 'P': p.State = MarkupState::WantKind; break;
    case 'X': p.State = MarkupState::WantX1; break;
    case 'Y': p.State = MarkupState::WantY1; break;
    case '+': p.State = MarkupState::WantPlus1; break;
    case 'W': Finish(p, MarkupAction::ClearScreen); break;
    case 'Z': Finish(p, MarkupAction::ClearEol); break;
    case '!': Finish(p, MarkupAction::TargetBoth); break;
    case '#': Finish(p, MarkupAction::TargetLocal); break;
    case '"': Finish(p, MarkupAction::TargetRemote); break;
    // Accepted without an action; a code letter is still due.
    case '-':
    // State stays Code, so DLE - Q W still clears the screen.
    case 'Q': break;
    default: p.Action = MarkupAction::Invalid; break;
  }
}

// Whether the next byte starts afresh: after a plain character, an invalid or a
// finished sequence, or before anything was read.
bool StartsAfresh(const MarkupParser& p) {
  // The Action tests are needed because a failed sequence leaves State where it broke off, for
  // example at WantX2.
  return p.State == MarkupState::Idle || p.State == MarkupState::Complete ||
         p.Action == MarkupAction::Plain || p.Action == MarkupAction::Invalid;
}

}  // namespace

std::string_view MarkupParser::InvalidText() const {
  std::string_view s = Sequence();
  // One DLE at most is removed; a second, itself an invalid code letter, stays in the text.
  if (!s.empty() && uint8_t(s.front()) == kDle) s.remove_prefix(1);
  return s;
}

void MarkupStep(MarkupParser& p, uint8_t byte) {
  // The reset waits for the next byte so that the finished or invalid sequence can still be read
  // after the step that ended it.
  if (StartsAfresh(p)) {
    p.State = MarkupState::Idle;
    p.SequenceLength = 0;
  }
  const uint8_t b = Upper(byte);
  // Any number of - and Q codes may come before a letter, so a sequence can outgrow the buffer;
  // further bytes are parsed but not recorded.
  if (p.SequenceLength < MarkupParser::kSequenceCapacity) p.SequenceBuffer[p.SequenceLength++] = char(b);
  p.Action = MarkupAction::None;
  p.Arg1 = 0;
  p.Arg2 = 0;
  p.PauseKind = ' ';
  // The byte as it came, while the codes and the recorded sequence use the upper-cased one.
  p.Byte = byte;

  switch (p.State) {
    case MarkupState::Idle:
      if (b == kDle) {
        p.State = MarkupState::Code;
      } else {
        p.Action = MarkupAction::Plain;
      }
      break;
    case MarkupState::Code: CodeLetter(p, b); break;
    case MarkupState::WantB: TakeHex(p, b, MarkupAction::Background); break;
    case MarkupState::WantC1: {
      int v = HexValue(b);
      if (v < 0) {
        p.Action = MarkupAction::Invalid;
      } else {
        // Hex digits here: DLE C 1 e gives Arg1 1 and Arg2 14.
        p.FirstDigit = uint8_t(v);
        p.State = MarkupState::WantC2;
      }
      break;
    }
    case MarkupState::WantC2: {
      int v = HexValue(b);
      if (v < 0) {
        p.Action = MarkupAction::Invalid;
      } else {
        p.Arg1 = p.FirstDigit;
        p.Arg2 = uint8_t(v);
        Finish(p, MarkupAction::ColourPair);
      }
      break;
    }
    case MarkupState::WantF: TakeHex(p, b, MarkupAction::Foreground); break;
    case MarkupState::WantKind:
      if (IsPauseKind(b)) {
        p.PauseKind = char(b);
        Finish(p, MarkupAction::Pause);
      } else {
        p.Action = MarkupAction::Invalid;
      }
      break;
    case MarkupState::WantX1: TakeFirstDigit(p, b, MarkupState::WantX2); break;
    case MarkupState::WantX2: TakeSecondDigit(p, b, MarkupAction::Column); break;
    case MarkupState::WantY1: TakeFirstDigit(p, b, MarkupState::WantY2); break;
    case MarkupState::WantY2: TakeSecondDigit(p, b, MarkupAction::Row); break;
    case MarkupState::WantPlus1: TakeFirstDigit(p, b, MarkupState::WantPlus2); break;
    case MarkupState::WantPlus2: TakeSecondDigit(p, b, MarkupAction::MoveRight); break;
    case MarkupState::Complete: break;  // unreachable: reset above
  }
}

// Returns how many bytes were taken, up to the first DLE: 3 for abc followed by a DLE. On 0 the
// parser is untouched and the next byte, if there is one, has to go through MarkupStep.
size_t MarkupPlainRun(MarkupParser& p, std::string_view text) {
  // A sequence under way reads on.
  if (!StartsAfresh(p) || text.empty()) return 0;
  const void* dle = std::memchr(text.data(), kDle, text.size());
  const size_t n = dle ? size_t(static_cast<const char*>(dle) - text.data()) : text.size();
  // Without this return, n - 1 below would wrap around and index far outside the text.
  if (n == 0) return 0;
  // From a fresh state each plain step undoes the one before: the last byte's step
  // leaves what the run's steps would.
  MarkupStep(p, uint8_t(text[n - 1]));
  return n;
}
