// The room editor: one room of MANSION.DAT on a full screen of the local console.
#include "editor/room_editor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "door/door.h"
#include "editor/editor.h"
#include "host/colour_codes.h"

namespace {

// This is the length the prompt gets; EditDescription cuts the result separately to
// DescriptionCapacity.
constexpr int DescriptionEditLength = 75;

// Exit serves as the index into both the record's exits and FieldRows, so the order of the lines
// on screen can change without touching either.
struct ExitLine {
  Direction Exit;
  char Key;          // the key that edits it, and the label's first letter
  const char* Rest;  // the rest of the label
};

// The exit lines in screen order; every label shows 8 characters, so the values
// and the number fields start in column 9.
constexpr std::array<ExitLine, 6> ExitLines{{
    {North, 'N', "orth : "},
    {South, 'S', "outh : "},
    {East, 'E', "ast  : "},
    {West, 'W', "est  : "},
    {Up, 'U', "p    : "},
    {Down, 'D', "own  : "},
}};
constexpr int ExitFieldColumn = 9;

// 'N' means the north exit here, so the name is edited with 'R'. Arg carries a line number from 1
// to 6 or a Direction, depending on the action.
constexpr EditorKey PlainKeys[] = {
    {'1', EditorAction::EditLine, 1},   {'2', EditorAction::EditLine, 2},
    {'3', EditorAction::EditLine, 3},   {'4', EditorAction::EditLine, 4},
    {'5', EditorAction::EditLine, 5},   {'6', EditorAction::EditLine, 6},
    {'R', EditorAction::EditName},      {'N', EditorAction::EditExit, North},
    {'S', EditorAction::EditExit, South}, {'E', EditorAction::EditExit, East},
    {'W', EditorAction::EditExit, West}, {'U', EditorAction::EditExit, Up},
    {'D', EditorAction::EditExit, Down}, {'+', EditorAction::Next},
    {'-', EditorAction::Previous},      {'*', EditorAction::Jump},
    {'>', EditorAction::Next},          {'<', EditorAction::Previous},  // as the legend names them
    {KeyEsc, EditorAction::Quit},
};

constexpr EditorKey ExtendedKeys[] = {
    {ScanRight, EditorAction::Next},
    {ScanLeft, EditorAction::Previous},
    {ScanUp, EditorAction::Jump},
};

// As with the ghosts, Load and Save get just a number and work through RoomBuffer, which must
// exist by then.
constexpr RecordFile RoomFile{RoomCount, LoadRoom, SaveRoom};

void EditRoomName() {
  RoomBuffer->Name = DoorEditString("Room Name", RoomBuffer->Name, RoomNameCapacity).substr(0, RoomNameCapacity);
}

// Lines count from 1 and the array from 0, so key '4' edits Description[3]. The reference lets the
// result replace the old text in place; line must be 1 to 6.
void EditDescription(int line) {
  std::string& text = RoomBuffer->Description[line - 1];
  text = DoorEditString("Discription " + std::to_string(line), text, DescriptionEditLength)
             .substr(0, DescriptionCapacity);
}

void EditExit(int exit) {
  // With 501 records an exit may be 0 to 500. HighestRecord never exceeds 32767, so the cast below
  // loses nothing within these limits, and max keeps the range valid for an empty file.
  int32_t highest = std::max<int32_t>(0, HighestRecord(RoomCount()));
  int16_t& value = RoomBuffer->Exit[exit];
  value = int16_t(DoorEditNumber(value, ExitFieldColumn, FieldRows[exit], 0, highest));
}

}  // namespace

std::vector<ScreenLine> RoomScreenLines(int16_t n, uint16_t count, const RoomRecord& room) {
  std::vector<ScreenLine> lines;
  lines.push_back({Colour(White) + "Room " + Colour(Grey) + std::to_string(n) + Colour(White) + " of " +
                   Colour(White) + HighestText(count)});
  lines.push_back({""});
  lines.push_back({FieldLabel('R', "oom name : ") + room.Name});
  for (const std::string& line : room.Description) {
    // Empty description lines are left out, so the exits move: North is the sixth line with two
    // texts and the tenth with six. This is why EditExit takes its row from FieldRows and not from
    // a constant.
    if (!line.empty()) lines.push_back({Colour(White) + line});
  }
  for (const ExitLine& exit : ExitLines) {
    // The field index is the Direction, not the position in ExitLines, to match the way EditExit
    // looks up its row.
    lines.push_back({FieldLabel(exit.Key, exit.Rest) + std::to_string(room.Exit[exit.Exit]), int(exit.Exit)});
  }
  lines.push_back({""});
  lines.push_back({KeyHelp("< ", "Previous, ") + KeyHelp("> ", "Next, ") + KeyHelp("ESC ", "Quit, ") +
                   KeyHelp("1-6 ", " edit description.") + Colour(Magenta)});
  return lines;
}

EditorCommand RoomKeyCommand(uint8_t key, bool extended) {
  return extended ? LookupKey(ExtendedKeys, key) : LookupKey(PlainKeys, key);
}

// Reads the room from RoomBuffer, so a record must be loaded first. Drawing also refreshes the
// rows that EditExit needs.
void ShowRoomScreen(int16_t n) {
  ShowTitle(Colour(LightGreen) + " Gloomry  Mansion - " + Colour(Grey) + "Mansion" + Colour(LightGreen) + " Editor");
  WriteScreenLines(RoomScreenLines(n, RoomCount(), *RoomBuffer));
}

// Edits change just RoomBuffer; they reach the file when a step, a jump or leaving saves the
// record. The loop redraws after each key, so a changed description also moves the exit fields
// before the next edit.
void RoomEditor() {
  ClearLocalScreen();
  int16_t n = 1;
  // The file is created before the first load, so that there is something to read record 1 from.
  if (!FileExists(RoomFileName)) CreateRoomFile();
  RoomBuffer = std::make_unique<RoomRecord>();
  LoadRoomForEditing(n);
  for (;;) {
    ShowRoomScreen(n);
    uint8_t key = UpperKey(ReadLocalKey());
    bool extended = key == 0;
    // An extended key arrives as 0 and then its scan code. The second read must follow at once, or
    // the scan code would be taken for a plain key in the next round.
    if (extended) key = ReadLocalKey();
    EditorCommand command = RoomKeyCommand(key, extended);
    switch (command.Action) {
      case EditorAction::EditName: EditRoomName(); break;
      case EditorAction::EditLine: EditDescription(command.Arg); break;
      case EditorAction::EditExit: EditExit(command.Arg); break;
      case EditorAction::Next:
      // n has to follow the record now in the buffer, because the next save uses it as the target.
      case EditorAction::Previous: n = StepRecord(RoomFile, n, command.Action); break;
      case EditorAction::Jump: n = JumpRecord(RoomFile, n, ") : "); break;
      default: break;
    }
    if (command.Action == EditorAction::Quit) break;
  }
  // Esc keeps the edits rather than dropping them. The save comes before the reset because it
  // needs the buffer.
  SaveRoom(n);
  RoomBuffer.reset();
}
