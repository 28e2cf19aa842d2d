// Stepping, jumping, key lookup and field rows of the two record editors.
#include "editor/record_editor.h"

#include <algorithm>

#include "door/door.h"

// Both editors share this array: the room editor indexes it by Direction, the ghost editor by
// GiftField and TimesField. Entries are 0 until a screen has been drawn.
std::array<int, 6> FieldRows{};

std::string Colour(PcColour foreground) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The mask keeps the index within the sixteen digits. White, 15, gives 'F' and so DLE, "C0F".
  return {'\x10', 'C', '0', kHex[foreground & 0x0f]};
}

std::string FieldLabel(char key, std::string_view rest) {
  return Colour(Cyan) + key + Colour(Magenta) + std::string(rest) + Colour(LightCyan);
}

std::string KeyHelp(std::string_view key, std::string_view action) {
  return Colour(Yellow) + std::string(key) + Colour(White) + std::string(action);
}

void WriteScreenLines(const std::vector<ScreenLine>& lines) {
  for (const ScreenLine& line : lines) {
    // The row is read before the write because DoorWriteLn moves the cursor on. An index outside
    // the array is skipped and the line is still written.
    if (line.Field >= 0 && size_t(line.Field) < FieldRows.size()) FieldRows[line.Field] = CursorRow();
    DoorWriteLn(line.Text);
  }
}

EditorCommand LookupKey(std::span<const EditorKey> table, uint8_t key) {
  auto it = std::find_if(table.begin(), table.end(), [key](const EditorKey& k) { return k.Key == key; });
  if (it == table.end()) return {};
  return {it->Action, it->Arg};
}

uint8_t UpperKey(uint8_t key) { return key >= 'a' && key <= 'z' ? uint8_t(key - 32) : key; }

// Worked in 32 bits, so a count of 0 gives -1 instead of wrapping, and 65535 is held to 32767.
int32_t HighestRecord(uint16_t count) { return std::min<int32_t>(int32_t(count) - 1, INT16_MAX); }

int16_t NextRecord(int16_t n, int32_t highest) {
  // Widened first, so 32767 becomes 32768 and wraps to 1 by the comparison rather than
  // overflowing.
  int32_t next = int32_t(n) + 1;
  return int16_t(next > highest ? 1 : next);
}

int16_t PreviousRecord(int16_t n, int32_t highest) {
  int32_t previous = int32_t(n) - 1;
  return int16_t(previous < 1 ? highest : previous);
}

int16_t StepRecord(const RecordFile& file, int16_t n, EditorAction direction) {
  file.Save(n);
  int32_t highest = HighestRecord(file.Count());
  n = direction == EditorAction::Next ? NextRecord(n, highest) : PreviousRecord(n, highest);
  file.Load(n);
  return n;
}

int16_t JumpRecord(const RecordFile& file, int16_t n, const std::string& ending) {
  file.Save(n);
  uint16_t count = file.Count();
  DoorWrite("Enter Number of record to jump to (0 to " + HighestText(count) + ending);
  // An empty file would give -1 as the upper limit, below the lower limit of 0; max keeps the
  // range valid.
  int32_t highest = std::max<int32_t>(0, HighestRecord(count));
  n = int16_t(DoorEditNumber(n, CursorColumn(), CursorRow(), 0, highest));
  file.Load(n);
  return n;
}

// The cast back to 16 bits makes a count of 0 show as 65535, unlike HighestRecord, which gives -1.
std::string HighestText(uint16_t count) { return std::to_string(uint16_t(count - 1)); }
