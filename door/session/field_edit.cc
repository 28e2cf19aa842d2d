// The input field of the sysop screens and the three field editors built on it.
#include "door/session/field_edit.h"

#include <algorithm>
#include <string_view>

#include "door/base/helpers.h"
#include "door/screen/io.h"
#include "door/screen/output.h"
#include "door/session/caller.h"

FieldKeyFn FieldKeySource = nullptr;

namespace {

constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyLineFeed = 10;
constexpr uint8_t KeyDelete = 127;  // what most terminals send for Backspace

constexpr int ScreenWidth = 80;

bool Printable(uint8_t key) { return (key >= 32 && key < 127) || key >= 128; }

uint8_t FieldReadKey() { return FieldKeySource != nullptr ? FieldKeySource() : ReadLocalKey(); }

// Clears the rows from first up to the one above the cursor and leaves the
// cursor at the start of first. When the screen scrolled while the lines were
// written, first no longer lies above the cursor; the lines are then the
// expected number of rows just above it.
void EraseRowsAbove(int first, int expected) {
  int after = CursorRow();
  if (first >= after) first = std::max(1, after - expected);
  for (int row = first; row < after; ++row) {
    DoorGotoXY(1, row);
    DoorClearEol();
  }
  DoorGotoXY(1, first);
}

}  // namespace

InputField OpenField(const std::string& start, size_t maxLength) {
  InputField field;
  field.Start = start;
  field.Text = start;
  field.MaxLength = maxLength;
  return field;
}

FieldChange FieldKey(InputField& field, uint8_t key) {
  if (key == 0) return FieldChange::Extended;
  if (key == KeyEnter || key == KeyLineFeed) return FieldChange::Finished;
  if (key == KeyBackspace || key == KeyDelete) {
    if (field.Text.empty()) return FieldChange::Ignored;
    field.Text.pop_back();
    field.Typed = true;
    return FieldChange::Erased;
  }
  if (!Printable(key)) return FieldChange::Ignored;
  if (!field.Typed) {
    if (field.MaxLength == 0) return FieldChange::Ignored;
    field.Text.assign(1, char(key));
    field.Typed = true;
    return FieldChange::Replaced;
  }
  if (field.Text.size() >= field.MaxLength) return FieldChange::Ignored;
  field.Text.push_back(char(key));
  return FieldChange::Appended;
}

std::string FieldResult(const InputField& field) {
  if (!field.Typed || field.Text.empty()) return field.Start;
  return field.Text;
}

size_t NumberFieldWidth(int32_t maximum) { return std::to_string(maximum).size(); }

std::string PadNumber(int32_t value, size_t width) {
  std::string digits = std::to_string(int64_t(value) < 0 ? -int64_t(value) : int64_t(value));
  std::string sign = value < 0 ? "-" : "";
  if (sign.size() + digits.size() < width) digits.insert(0, width - sign.size() - digits.size(), '0');
  return sign + digits;
}

bool ParseFieldNumber(const std::string& text, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t firstDigit = i;
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Anything this large is out of every 32-bit range; stop growing.
    if (v < (int64_t(1) << 40)) v = v * 10 + (text[i] - '0');
  }
  if (i == firstDigit) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  value = negative ? -v : v;
  return true;
}

std::string DirectoryAnswer(const std::string& typed) {
  size_t first = typed.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::string path = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  char last = path.back();
  if (last != '/' && last != ':') path.push_back('/');
  return path;
}

std::string EditField(const std::string& start, size_t maxLength) {
  uint8_t backgroundBefore = CurrentBackground();
  uint8_t foregroundBefore = CurrentForeground();
  DoorWrite("\x10" "C07");
  int column = CursorColumn();
  int row = CursorRow();
  // The field never runs past the right edge, whatever the caller asks for.
  size_t room = size_t(std::max(1, ScreenWidth + 1 - column));
  size_t width = std::min(std::max(maxLength, start.size()), room);
  InputField field = OpenField(start, std::min(maxLength, width));

  // The field's own text goes to the screen as it stands: a typed backtick or
  // control character must not act as markup and put the echo out of step.
  SetColourPair(1, 7);
  LocalSend(std::string(width, ' '));
  DoorGotoXY(column, row);
  LocalSend(std::string_view(start).substr(0, width));

  for (;;) {
    FieldChange change = FieldKey(field, FieldReadKey());
    if (change == FieldChange::Finished) break;
    switch (change) {
      case FieldChange::Extended:
        FieldReadKey();  // the scan code of a cursor or function key
        break;
      case FieldChange::Replaced:
        DoorGotoXY(column, row);
        LocalSend(std::string(width, ' '));
        DoorGotoXY(column, row);
        LocalSend(field.Text);
        break;
      case FieldChange::Appended:
        LocalSend(std::string_view(field.Text).substr(field.Text.size() - 1));
        break;
      case FieldChange::Erased:
        LocalSend("\b \b");
        break;
      default:
        break;
    }
  }

  std::string result = FieldResult(field);
  DoorGotoXY(column, row);
  SetColourPair(backgroundBefore & 7, 15);
  std::string shown = result.substr(0, width);
  shown.resize(width, ' ');
  LocalSend(shown);
  SetForeground(foregroundBefore);
  DoorWriteLn("");
  return result;
}

std::string DoorEditString(const std::string& label, const std::string& old, int maxLength) {
  size_t limit = size_t(std::max(0, maxLength));
  for (;;) {
    int promptRow = CursorRow();
    DoorWrite("\x10" "C07Enter your \x10" "C06" + label + " ");
    DoorWriteLn("\x10" "C07name \x10" "C08<Up to " + std::to_string(maxLength) + " characters long>\x10" "C07!");
    DoorWrite("\x10" "C03>");
    std::string text = EditField(old, limit);
    EraseRowsAbove(promptRow, 2);
    if (text == old) return old;

    int askRow = CursorRow();
    DoorWrite("\x10" "C03Are you sure you want, \x10" "C06" + text);
    char answer = DoorPromptKey('N', "YN",
                                " \x10" "C0A<\x10" "C09Y\x10" "C0A>\x10" "C03es or \x10" "C0A<\x10" "C09N\x10" "C0A>\x10" "C03o ? \x10" "C07");
    EraseRowsAbove(askRow, 1);
    if (answer == 'Y') return text;
  }
}

int32_t DoorEditNumber(int32_t old, int32_t column, int32_t row, int32_t minimum, int32_t maximum) {
  size_t width = NumberFieldWidth(maximum);
  for (;;) {
    DoorGotoXY(column, row);
    std::string start = PadNumber(old, width);
    std::string text = EditField(start, width);
    int64_t value = 0;
    if (text == start || !ParseFieldNumber(text, value)) return old;
    if (value >= minimum && value <= maximum) return int32_t(value);
  }
}

std::string DoorAskDirectory(const std::string& name) {
  DoorWriteLn("\x10" "C0BPlease enter the path to your " + name + " directory.");
  DoorWriteLn("Leave blank to EXIT the program.");
  return DirectoryAnswer(EditField("", 75));
}
