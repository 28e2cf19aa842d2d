// What the room editor and the ghost editor share: the screen lines that carry
// number fields, the key tables, and stepping and jumping through a record file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Esc key as the editors read it.
constexpr uint8_t KeyEsc = 27;

// The PC colours the editors' screens use.
enum PcColour : uint8_t {
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Grey = 7,
  DarkGrey = 8,
  LightGreen = 10,
  LightCyan = 11,
  Yellow = 14,
  White = 15,
};

// The markup's command for a colour on black (DLE, 'C', the background and the
// foreground as hex digits): Colour(LightCyan) is "\x10" "C0B".
std::string Colour(PcColour foreground);

// A field's label as the screens show it: the key that edits the field in cyan, the
// rest of the label in magenta, and light cyan for the value that follows.
std::string FieldLabel(char key, std::string_view rest);

// One key of a screen's help line: the key in yellow, what it does in white.
std::string KeyHelp(std::string_view key, std::string_view action);

// The screen rows (1-based) of the lines that hold number fields, set at every
// drawing: the six exits in the room editor, Gift and Times in the ghost editor.
extern std::array<int, 6> FieldRows;

// One line of an editor screen; Field >= 0 names the FieldRows entry that takes
// the line's row.
struct ScreenLine {
  std::string Text;
  int Field = -1;
};

// Writes the lines with DoorWriteLn, storing CursorRow for each field line first.
void WriteScreenLines(const std::vector<ScreenLine>& lines);

// What a key does in an editor.
enum class EditorAction : uint8_t {
  Redraw,     // nothing; the screen is drawn again
  EditName,
  EditLine,   // a description line, Arg 1..6
  EditExit,   // an exit, Arg a Direction
  EditGift,
  EditTimes,
  Next,
  Previous,
  Jump,
  Quit,
};

// One entry of a key table.
struct EditorKey {
  uint8_t Key;
  EditorAction Action;
  int Arg = 0;
};

// An action and its argument.
struct EditorCommand {
  EditorAction Action = EditorAction::Redraw;
  int Arg = 0;
};

// The entry for key in table; Redraw when it has none.
EditorCommand LookupKey(std::span<const EditorKey> table, uint8_t key);

// a..z upper-cased; every other code unchanged.
uint8_t UpperKey(uint8_t key);

// The record operations of one file.
struct RecordFile {
  uint16_t (*Count)();
  void (*Load)(int16_t n);
  void (*Save)(int16_t n);
};

// The highest record number an editor reaches: count - 1, held to what a
// signed 16-bit record number can name.
int32_t HighestRecord(uint16_t count);

// The record after n, from 1 up to highest and round again.
int16_t NextRecord(int16_t n, int32_t highest);

// The record before n, from highest down to 1 and round again.
int16_t PreviousRecord(int16_t n, int32_t highest);

// Saves record n, moves to the next or previous record and loads it.
int16_t StepRecord(const RecordFile& file, int16_t n, EditorAction direction);

// Saves record n, asks for a record number behind the prompt (which ends in
// ending) and loads the record chosen.
int16_t JumpRecord(const RecordFile& file, int16_t n, const std::string& ending);

// The unsigned decimal of count - 1, as the screens show the highest record.
std::string HighestText(uint16_t count);
