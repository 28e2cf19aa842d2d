// A terminal screen for end-to-end tests: libvterm fed with what a program sent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

// What one screen cell shows; colours are PC colour numbers (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms).
struct ScreenCell {
  std::string Text;    // the cell's character as UTF-8; empty for a blank cell
  int Foreground = 7;  // 0..15; bold raises 0..7 to 8..15
  int Background = 0;  // 0..15 (8..15 only when the program asked for a bright one)
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
};

// An emulated terminal, 80x25 unless told otherwise. Rows and columns are 1-based.
class VtermScreen {
 public:
  // utf8_input false: the bytes are CP437 and 0x80-0xFF are shown as their glyphs.
  // utf8_input true: the bytes are UTF-8 already.
  explicit VtermScreen(int rows = 25, int columns = 80, bool utf8_input = false);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Keeps the bytes and shows them.
  void Feed(std::string_view bytes);
  // Every byte fed so far, unchanged.
  const std::string& Bytes() const { return bytes_; }

  int RowCount() const { return rows_; }
  int ColumnCount() const { return columns_; }
  // Text of row r as UTF-8, trailing blanks trimmed; empty outside the screen.
  std::string Row(int r) const;
  // All rows, top to bottom.
  std::vector<std::string> Rows() const;
  // True when some row holds the UTF-8 text.
  bool Contains(std::string_view text) const;
  // Cursor position, 1-based.
  int CursorRow() const;
  int CursorColumn() const;
  // The cell at (row, column); a default cell outside the screen.
  ScreenCell Cell(int row, int column) const;
  // The rows numbered, with the cursor position: for failure messages.
  std::string Dump() const;

 private:
  int rows_;
  int columns_;
  bool utf8_input_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string bytes_;
};

// Bytes made readable for a failure message: printable ASCII as is, the rest as \xNN.
std::string EscapeBytes(std::string_view bytes);
