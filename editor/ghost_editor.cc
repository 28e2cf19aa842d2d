// The ghost editor: one ghost of GHOST.DAT on a full screen of the local console.
#include "editor/ghost_editor.h"

#include <memory>
#include <string>

#include "door/door.h"
#include "editor/editor.h"
#include "host/colour_codes.h"

namespace {

// The fields open left of the values (column 14): Gift over the label's blanks,
// Times on the blank just before its value.
constexpr int GiftFieldColumn = 7;
constexpr int TimesFieldColumn = 13;

constexpr EditorKey PlainKeys[] = {
    {'N', EditorAction::EditName}, {'G', EditorAction::EditGift}, {'T', EditorAction::EditTimes},
    {'+', EditorAction::Next},     {'-', EditorAction::Previous}, {'*', EditorAction::Jump},
    {'>', EditorAction::Next},     {'<', EditorAction::Previous},  // as the legend names them
    {KeyEsc, EditorAction::Quit},
};

// The Up arrow does not jump here.
constexpr EditorKey ExtendedKeys[] = {
    {ScanRight, EditorAction::Next},
    {ScanLeft, EditorAction::Previous},
};

// Load and Save take just a record number; the record itself passes through the shared
// GhostBuffer, so the buffer must exist before StepRecord or JumpRecord uses this table.
constexpr RecordFile GhostFile{GhostCount, LoadGhost, SaveGhost};

// The capacity is given to the prompt and applied again by substr, so the stored name cannot
// exceed it whatever comes back; a shorter name passes unchanged.
void EditGhostName() {
  GhostBuffer->Name = DoorEditString("Ghost Name", GhostBuffer->Name, GhostNameCapacity).substr(0, GhostNameCapacity);
}

// The limits 0 to 255 are those of the uint8_t, so the cast keeps a value within them intact. The
// row comes from the last drawing, so the screen must have been shown first.
void EditGift() {
  GhostBuffer->Gift = uint8_t(DoorEditNumber(GhostBuffer->Gift, GiftFieldColumn, FieldRows[GiftField], 0, 255));
}

// The whole signed 16-bit range is offered, negative numbers included.
void EditTimes() {
  GhostBuffer->Times =
      int16_t(DoorEditNumber(GhostBuffer->Times, TimesFieldColumn, FieldRows[TimesField], INT16_MIN, INT16_MAX));
}

}  // namespace

// The Gift and Times lines carry a field index, so WriteScreenLines records their rows; the other
// lines keep -1. The name needs no row, since its editor is not given a position.
std::vector<ScreenLine> GhostScreenLines(int16_t n, uint16_t count, const GhostRecord& ghost) {
  return {
      {Colour(White) + "Ghost " + Colour(Grey) + std::to_string(n) + Colour(White) + " of " + Colour(DarkGrey) +
       HighestText(count)},
      {""},
      {Colour(Magenta) + "Ghost " + FieldLabel('N', "ame  : ") + ghost.Name},
      {FieldLabel('G', "ift       : ") + std::to_string(ghost.Gift), GiftField},
      {FieldLabel('T', "imes gift : ") + std::to_string(ghost.Times), TimesField},
      {""},
      {KeyHelp("< ", "Previous, ") + KeyHelp("> ", "Next, ") + KeyHelp("ESC ", "Quit.") + Colour(Magenta)},
  };
}

// Separate tables keep scan codes from being taken for letters: 77 is Right when extended, but a
// plain 77 is 'M', which has no entry and gives Redraw.
EditorCommand GhostKeyCommand(uint8_t key, bool extended) {
  return extended ? LookupKey(ExtendedKeys, key) : LookupKey(PlainKeys, key);
}

void ShowGhostScreen(int16_t n) {
  ShowTitle(Colour(LightGreen) + " Gloomry  Mansion - " + Colour(Grey) + "Ghost" + Colour(LightGreen) + " Editor");
  WriteScreenLines(GhostScreenLines(n, GhostCount(), *GhostBuffer));
}

void GhostEditor() {
  DoorClearScreen();
  int16_t n = 1;
  if (!FileExists(GhostFileName)) CreateGhostFile();
  GhostBuffer = std::make_unique<GhostRecord>();
  LoadGhostForEditing(n);
  for (;;) {
    ShowGhostScreen(n);
    uint8_t key = UpperKey(ReadLocalKey());
    // UpperKey leaves 0 alone, so the prefix of an extended key is still recognised. The scan code
    // read next is not folded, as that would alter codes 97 to 122.
    bool extended = key == 0;
    if (extended) key = ReadLocalKey();
    EditorCommand command = GhostKeyCommand(key, extended);
    switch (command.Action) {
      case EditorAction::EditName: EditGhostName(); break;
      case EditorAction::EditGift: EditGift(); break;
      case EditorAction::EditTimes: EditTimes(); break;
      case EditorAction::Next:
      // The buffer now belongs to the returned record. Keeping the old n would make the next save
      // write this record under the wrong number.
      case EditorAction::Previous: n = StepRecord(GhostFile, n, command.Action); break;
      case EditorAction::Jump: n = JumpRecord(GhostFile, n, ") :"); break;
      default: break;
    }
    // A break inside the switch leaves just the switch, so Quit is tested again to leave the loop.
    if (command.Action == EditorAction::Quit) break;
  }
  // Leaving also stores the edits, and it must happen before the buffer is released.
  SaveGhost(n);
  GhostBuffer.reset();
}
