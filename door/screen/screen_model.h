// The 80 x 25 local screen as an ANSI terminal would show it, kept in memory from
// the bytes sent to the local side, so the cursor and colours are known whether or
// not a terminal is attached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One character position: the CP437 byte and its PC colour attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct LocalScreenCell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;
};

// Interprets CP437 text with SGR 0/1/5/22/25/30-37/39/40-47/49, cursor position
// (H, f), cursor moves (A B C D), erase in display (J; 2J also homes the cursor,
// as DOS and BBS terminals do) and in line (K), BS, CR, LF, BEL. Other control
// bytes are shown as their CP437 pictures. Writing into column 80 leaves the
// cursor there with a wrap pending, as today's terminals do; the next character
// goes to column 1 of the next line. A line feed on row 25 scrolls the screen up.
class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  ScreenModel() { Reset(); }

  // Blank screen in light grey on black, cursor home, no sequence half read.
  void Reset();

  // Interprets bytes; an escape sequence may be split across calls.
  void Feed(std::string_view bytes);

  // Sets the text colour directly (the colour the next characters get).
  void SetColour(uint8_t foreground, uint8_t background);

  // Takes an SGR sequence known to leave these colours (PC numbers, as SetColour
  // has them): the same as Feed(sgr), without reading it when no sequence is open.
  void FeedColour(std::string_view sgr, uint8_t foreground, uint8_t background);

  int CursorColumn() const { return Column + 1; }  // 1-based
  int CursorRow() const { return Row + 1; }        // 1-based
  bool WrapPending() const { return Pending; }

  // PC colour 0..15, plus 128 when blinking.
  uint8_t Foreground() const;
  uint8_t Background() const { return BackgroundColour; }

  // The cell at a 1-based position (clamped onto the screen).
  const LocalScreenCell& Cell(int column, int row) const;
  // The characters of a 1-based row, trailing spaces removed.
  std::string RowText(int row) const;

  // Bell bytes received since the last Reset.
  int BellCount() const { return Bells; }

 private:
  enum class ParseState : uint8_t { Ground, Escape, Csi };
  static constexpr int kMaxParams = 16;

  void PutRun(std::string_view run);  // characters to show, no ESC or acting control
  void Control(uint8_t b);  // BEL, BS, LF, CR; any other byte does nothing
  void LineFeed();
  void ScrollUp();
  void EraseCells(int row, int fromColumn, int toColumn);  // 0-based, inclusive
  void CsiDispatch(uint8_t final);
  void Sgr();
  int Param(int i, int fallback) const;
  uint8_t Attribute() const;

  LocalScreenCell Cells[kRows][kColumns];
  int Column = 0;  // 0-based
  int Row = 0;
  bool Pending = false;
  uint8_t ForegroundBase = 7;  // 0..7
  bool Bold = false;
  bool Blink = false;
  uint8_t BackgroundColour = 0;
  int Bells = 0;

  ParseState State = ParseState::Ground;
  int Params[kMaxParams] = {};
  int ParamCount = 0;
  bool ParamStarted = false;
  bool PrivateSequence = false;
};
