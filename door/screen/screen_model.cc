/*
 * Interprets terminal bytes into a grid of characters and attributes. Feed drives a three-state
 * parser: in the ground state it cuts the input into runs for PutRun and passes acting controls to
 * Control, while a CSI sequence gathers parameters until its final byte hands them to CsiDispatch.
 * These paths share the 0-based cursor, the pending wrap and the current colour. The colour is
 * read when a cell is written or erased, so changing it touches no cell already there.
 */
#include "door/screen/screen_model.h"

#include <algorithm>

namespace {

constexpr uint8_t kEsc = 0x1b;

// ANSI colour index <-> PC colour number (the same table both ways).
constexpr uint8_t kAnsiPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Parameters are held well below overflow; no screen needs more.
constexpr int kParamLimit = 9999;

// A byte the ground state puts on the screen: all but ESC and the controls that act.
bool Shown(uint8_t b) { return b != kEsc && b != 0x07 && b != 0x08 && b != 0x0a && b != 0x0d; }

}  // namespace

void ScreenModel::Reset() {
  ForegroundBase = 7;
  Bold = false;
  Blink = false;
  BackgroundColour = 0;
  for (auto& row : Cells)
    for (auto& cell : row) cell = LocalScreenCell{' ', 0x07};
  Column = 0;
  Row = 0;
  Pending = false;
  Bells = 0;
  State = ParseState::Ground;
  // Params keeps its old numbers; with ParamCount at 0 none of them is read.
  ParamCount = 0;
  ParamStarted = false;
  PrivateSequence = false;
}

// Splits a PC foreground into its parts: 0x8e gives base 6 with bold and blink on.
void ScreenModel::SetColour(uint8_t foreground, uint8_t background) {
  ForegroundBase = foreground & 7;
  Bold = (foreground & 8) != 0;
  Blink = (foreground & 0x80) != 0;
  BackgroundColour = background & 7;
}

void ScreenModel::FeedColour(std::string_view sgr, uint8_t foreground, uint8_t background) {
  // The colours can stand in for the bytes only in the ground state. After a lone ESC, for
  // instance, the sequence's own ESC is dropped and the rest shows as text, so the bytes must
  // really be read.
  if (State == ParseState::Ground) {
    SetColour(foreground, background);
  } else {
    Feed(sgr);
  }
}

uint8_t ScreenModel::Foreground() const {
  return uint8_t(ForegroundBase + (Bold ? 8 : 0) + (Blink ? 128 : 0));
}

uint8_t ScreenModel::Attribute() const {
  return uint8_t((Blink ? 0x80 : 0) | (BackgroundColour << 4) | ForegroundBase | (Bold ? 8 : 0));
}

const LocalScreenCell& ScreenModel::Cell(int column, int row) const {
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return Cells[row - 1][column - 1];
}

std::string ScreenModel::RowText(int row) const {
  row = std::clamp(row, 1, kRows);
  std::string text;
  text.reserve(kColumns);
  for (const LocalScreenCell& cell : Cells[row - 1]) text.push_back(char(cell.Char));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void ScreenModel::ScrollUp() {
  // The rows lie end to end, so one flat copy moves them all up. Source and target overlap, which
  // std::copy allows here because the target starts first.
  std::copy(&Cells[1][0], &Cells[0][0] + kRows * kColumns, &Cells[0][0]);
  EraseCells(kRows - 1, 0, kColumns - 1);
}

// Keeps the column and leaves a pending wrap pending.
void ScreenModel::LineFeed() {
  if (Row == kRows - 1) {
    ScrollUp();
  } else {
    ++Row;
  }
}

// Blanks take the whole current attribute, blink and foreground included; the cursor stays put.
void ScreenModel::EraseCells(int row, int fromColumn, int toColumn) {
  const uint8_t attr = Attribute();
  for (int c = fromColumn; c <= toColumn; ++c) Cells[row][c] = LocalScreenCell{' ', attr};
}

int ScreenModel::Param(int i, int fallback) const {
  // Zero counts as left out: ESC[A and ESC[0A both move one row.
  if (i >= ParamCount || Params[i] == 0) return fallback;
  return Params[i];
}

void ScreenModel::Sgr() {
  // A bare ESC[m means ESC[0m, so a zero is put in for the loop to find.
  if (ParamCount == 0) {
    Params[0] = 0;
    ParamCount = 1;
  }
  for (int i = 0; i < ParamCount; ++i) {
    const int p = Params[i];
    if (p == 0) {
      ForegroundBase = 7;
      Bold = false;
      Blink = false;
      BackgroundColour = 0;
    } else if (p == 1) {
      Bold = true;
    } else if (p == 5) {
      Blink = true;
    } else if (p == 22) {
      Bold = false;
    } else if (p == 25) {
      Blink = false;
    } else if (p >= 30 && p <= 37) {
      ForegroundBase = kAnsiPc[p - 30];
    } else if (p == 39) {
      ForegroundBase = 7;
    } else if (p >= 40 && p <= 47) {
      BackgroundColour = kAnsiPc[p - 40];
    } else if (p == 49) {
      BackgroundColour = 0;
    }
  }
}

void ScreenModel::CsiDispatch(uint8_t final) {
  if (PrivateSequence) return;
  switch (final) {
    case 'H':
    case 'f':
      // Clamping before the subtraction keeps the cursor on the grid: ESC[99;99H gives Row 24,
      // Column 79.
      Row = std::clamp(Param(0, 1), 1, kRows) - 1;
      Column = std::clamp(Param(1, 1), 1, kColumns) - 1;
      Pending = false;
      break;
    case 'A':
      Row = std::max(0, Row - Param(0, 1));
      Pending = false;
      break;
    case 'B':
      Row = std::min(kRows - 1, Row + Param(0, 1));
      Pending = false;
      break;
    case 'C':
      Column = std::min(kColumns - 1, Column + Param(0, 1));
      Pending = false;
      break;
    case 'D':
      Column = std::max(0, Column - Param(0, 1));
      Pending = false;
      break;
    case 'J': {
      // Here 0 is a mode of its own, erase from the cursor on, and also what a missing parameter
      // means.
      const int mode = ParamCount > 0 ? Params[0] : 0;
      if (mode == 0) {
        EraseCells(Row, Column, kColumns - 1);
        for (int r = Row + 1; r < kRows; ++r) EraseCells(r, 0, kColumns - 1);
      } else if (mode == 1) {
        for (int r = 0; r < Row; ++r) EraseCells(r, 0, kColumns - 1);
        EraseCells(Row, 0, Column);
      } else if (mode == 2) {
        for (int r = 0; r < kRows; ++r) EraseCells(r, 0, kColumns - 1);
        Row = 0;
        Column = 0;
        Pending = false;
      }
      break;
    }
    case 'K': {
      const int mode = ParamCount > 0 ? Params[0] : 0;
      if (mode == 0) {
        EraseCells(Row, Column, kColumns - 1);
      } else if (mode == 1) {
        EraseCells(Row, 0, Column);
      } else if (mode == 2) {
        EraseCells(Row, 0, kColumns - 1);
      }
      break;  // a pending wrap stays pending, as on the reference terminal
    }
    case 'm': Sgr(); break;
    default: break;
  }
}

void ScreenModel::Control(uint8_t b) {
  switch (b) {
    case 0x07: ++Bells; break;
    case 0x08:
      // With a wrap pending the cursor is still on column 80, so a backspace lands on 79.
      if (Column > 0) --Column;
      Pending = false;
      break;
    case 0x0a: LineFeed(); break;
    case 0x0d:
      Column = 0;
      Pending = false;
      break;
    default: break;
  }
}

void ScreenModel::PutRun(std::string_view run) {
  // Nothing in a run changes the colour: one attribute serves it all.
  const uint8_t attr = Attribute();
  size_t k = 0;
  while (k < run.size()) {
    // The wrap waits for a character to place, so filling row 25 exactly does not scroll it.
    if (Pending) {
      Column = 0;
      LineFeed();
      Pending = false;
    }
    // Column is at most 79 here, so each pass takes at least one byte. A run of 82 from column 0
    // places 80, sets the wrap, then places 2 on the next row and ends with Column 2.
    const size_t take = std::min(size_t(kColumns - Column), run.size() - k);
    LocalScreenCell* cell = &Cells[Row][Column];
    for (size_t j = 0; j < take; ++j) cell[j] = LocalScreenCell{uint8_t(run[k + j]), attr};
    k += take;
    Column += int(take);
    if (Column == kColumns) {
      Column = kColumns - 1;
      Pending = true;
    }
  }
}

void ScreenModel::Feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (State == ParseState::Ground) {
      size_t end = i;
      while (end < bytes.size() && Shown(uint8_t(bytes[end]))) ++end;
      if (end > i) {
        PutRun(bytes.substr(i, end - i));
        i = end;
        continue;
      }
    }
    const uint8_t b = uint8_t(bytes[i++]);
    switch (State) {
      case ParseState::Ground:
        // Only ESC and the controls that act come here; the rest went as runs.
        if (b == kEsc) {
          State = ParseState::Escape;
        } else {
          Control(b);
        }
        break;
      case ParseState::Escape:
        if (b == '[') {
          State = ParseState::Csi;
          ParamCount = 0;
          ParamStarted = false;
          PrivateSequence = false;
        } else {
          // Other escape sequences are not part of what the door sends; dropped.
          State = ParseState::Ground;
        }
        break;
      case ParseState::Csi:
        if (b >= '0' && b <= '9') {
          if (!ParamStarted) {
            // No slot is added past kMaxParams, which keeps the index inside Params.
            if (ParamCount < kMaxParams) Params[ParamCount++] = 0;
            ParamStarted = true;
          }
          if (ParamCount > 0) {
            int& p = Params[ParamCount - 1];
            // p is at most 9999 beforehand, so the sum is at most 99999 and cannot overflow.
            p = std::min(kParamLimit, p * 10 + (b - '0'));
          }
        } else if (b == ';') {
          // A semicolon with no digits before it stores a 0: ESC[;5H gives {0, 5}, which is row 1,
          // column 5.
          if (!ParamStarted && ParamCount < kMaxParams) Params[ParamCount++] = 0;
          ParamStarted = false;
        } else if (b >= 0x3c && b <= 0x3f) {
          PrivateSequence = true;
        } else if (b >= 0x40 && b <= 0x7e) {
          CsiDispatch(b);
          State = ParseState::Ground;
        } else if (b == kEsc) {
          // An ESC abandons the open sequence; its parameters are cleared once '[' follows.
          State = ParseState::Escape;
        } else if (b < 0x20) {
          // Terminals carry out a control byte inside a sequence and go on with it.
          Control(b);
        } else if (b > 0x7e) {
          // The byte that breaks off the sequence is used up, not shown.
          State = ParseState::Ground;
        }
        // Intermediate bytes (0x20-0x2f) are skipped.
        break;
    }
  }
}
