// The parser of the ^P control-code markup: one byte in, one pending action out.
// It does no I/O; the output operations perform the actions and DoorPlainText
// collects the visible characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the parser stands between two bytes.
enum class MarkupState : uint8_t {
  Idle,
  Code,      // a DLE was read; a code letter is due
  WantB,     // ^PB: a hex digit
  WantC1,    // ^PC: background hex digit
  WantC2,    // ^PC b: foreground hex digit
  WantF,     // ^PF: a hex digit
  WantKind,  // ^PP: the pause kind
  WantX1,
  WantX2,
  WantY1,
  WantY2,
  WantPlus1,
  WantPlus2,
  Complete,  // a whole sequence was read
};

// What the byte just read asks for.
enum class MarkupAction : uint8_t {
  None,          // inside a sequence
  Plain,         // Byte is a visible character
  Invalid,       // Sequence() after its DLE is to be shown as plain text
  Background,    // Arg1
  ColourPair,    // Arg1 background digit, Arg2 foreground digit
  Foreground,    // Arg1
  Column,        // Arg1 * 10 + Arg2
  Row,           // Arg1 * 10 + Arg2
  MoveRight,     // Arg1 * 10 + Arg2 columns
  ClearScreen,
  ClearEol,
  TargetBoth,
  TargetLocal,
  TargetRemote,
  Pause,         // PauseKind
};

// The parser's state, kept for the whole run, and the action of the last byte.
struct MarkupParser {
  static constexpr int kSequenceCapacity = 45;

  MarkupState State = MarkupState::Idle;
  MarkupAction Action = MarkupAction::None;
  uint8_t Arg1 = 0;
  uint8_t Arg2 = 0;
  char PauseKind = ' ';
  uint8_t Byte = 0;         // the byte as given (not upper-cased)
  uint8_t FirstDigit = 0;   // the first digit of a two-digit argument
  uint8_t SequenceLength = 0;
  char SequenceBuffer[kSequenceCapacity] = {};  // upper-cased, DLE first inside a sequence

  // The characters read since the last reset.
  std::string_view Sequence() const { return {SequenceBuffer, SequenceLength}; }
  // What an invalid sequence shows: the sequence without its DLE.
  std::string_view InvalidText() const;
};

// Reads one byte: resets after a finished sequence, a plain character or an invalid
// sequence, then moves by the transition table and leaves the pending action.
void MarkupStep(MarkupParser& parser, uint8_t byte);

// How many bytes at the start of text MarkupStep would read one after the other as
// plain characters; the parser is left as their steps would leave it.
size_t MarkupPlainRun(MarkupParser& parser, std::string_view text);

// The number of a two-digit argument.
inline int MarkupNumber(const MarkupParser& parser) { return parser.Arg1 * 10 + parser.Arg2; }
