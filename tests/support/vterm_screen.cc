/*
 * Turns fed bytes into a libvterm screen and reads it back as text, cells and cursor. Feed keeps
 * the raw bytes and writes a UTF-8 form of them to the emulator. The readers ask libvterm anew at
 * each call, so they show the state after the latest Feed. Row is built from Cell, and Rows,
 * Contains and Dump from Row.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

#include "door/screen/cp437.h"

namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm colour as a PC colour number, or -1 for a colour outside the 16.
int PcColour(const VTermColor& c, int default_colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return default_colour;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -1;
  int idx = c.indexed.idx;
  // The low three bits are reordered and the bright bit is kept: index 9, bright red, gives 8 | 4
  // = 12.
  return (idx & 8) | kAnsiToPc[idx & 7];
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns, bool utf8_input)
    : rows_(rows), columns_(columns), utf8_input_(utf8_input) {
  vt_ = vterm_new(rows_, columns_);
  // CP437 input is turned into UTF-8 before it reaches libvterm, so it always decodes UTF-8.
  vterm_set_utf8(vt_, 1);
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// Frees the state and the screen too: both belong to vt_.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  bytes_.append(bytes);
  if (utf8_input_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  } else {
    std::string mapped;
    mapped.reserve(bytes.size() * 2);
    // Bytes below 0x80 pass unchanged, so escape sequences stay whole. Each high byte is converted
    // alone, so a chunk may be split anywhere.
    for (char ch : bytes) {
      auto b = static_cast<uint8_t>(ch);
      if (b < 0x80)
        mapped.push_back(ch);
      else
        AppendUtf8(mapped, Cp437ToUnicode(b));
    }
    vterm_input_write(vt_, mapped.data(), mapped.size());
  }
  vterm_screen_flush_damage(screen_);
}

std::string VtermScreen::Row(int r) const {
  if (r < 1 || r > rows_) return {};
  std::string out;
  for (int c = 1; c <= columns_; ++c) {
    std::string text = Cell(r, c).Text;
    out += text.empty() ? std::string(" ") : text;
  }
  // Blanks the program wrote are trimmed like untouched cells. "ab" and two blanks end at index 1
  // and are cut to 2 bytes; a row of blanks gives npos and becomes empty.
  size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

std::vector<std::string> VtermScreen::Rows() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= rows_; ++r) rows.push_back(Row(r));
  return rows;
}

bool VtermScreen::Contains(std::string_view text) const {
  // Rows are searched one by one, so text that wraps onto the next row is not found.
  for (int r = 1; r <= rows_; ++r)
    if (Row(r).find(text) != std::string::npos) return true;
  return false;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

ScreenCell VtermScreen::Cell(int row, int column) const {
  ScreenCell cell;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return cell;
  VTermScreenCell vc;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &vc)) return cell;
  // A wide character's second cell reports no characters; so does a blank cell.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i) {
    AppendUtf8(cell.Text, vc.chars[i]);
  }
  cell.Bold = vc.attrs.bold;
  cell.Blink = vc.attrs.blink;
  cell.Reverse = vc.attrs.reverse;
  cell.Foreground = PcColour(vc.fg, 7);
  cell.Background = PcColour(vc.bg, 0);
  // Raises a bold colour still in 0..7, such as the default 7 to 15. One already bright is not
  // raised twice, and -1 stays -1.
  if (cell.Bold && cell.Foreground >= 0 && cell.Foreground < 8) cell.Foreground += 8;
  return cell;
}

std::string VtermScreen::Dump() const {
  std::string out;
  char line[32];
  for (int r = 1; r <= rows_; ++r) {
    std::snprintf(line, sizeof line, "%2d|", r);
    out += line;
    out += Row(r);
    out += '\n';
  }
  std::snprintf(line, sizeof line, "cursor %d,%d\n", CursorRow(), CursorColumn());
  out += line;
  return out;
}

std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  char hex[8];
  for (char ch : bytes) {
    // Unsigned, or a negative char would print as ffffffff rather than ff.
    auto b = static_cast<uint8_t>(ch);
    // The backslash is escaped too, as \x5c, so a literal one cannot be mistaken for the start of
    // an escape.
    if (b >= 0x20 && b < 0x7f && b != '\\') {
      out.push_back(ch);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}
