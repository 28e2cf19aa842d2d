// The sysop editor's menu: the way into the room and ghost editors.
#include <array>
#include <string>

#include "door/door.h"
#include "editor/editor.h"
#include "editor/record_editor.h"

namespace {

const std::array<std::string, 7> MenuLines{
    "",
    Colour(Green) + "Gloomry IGM Sysop Editor",
    "",
    Colour(Cyan) + "1" + Colour(Cyan) + " Edit Gloomry IGM!",
    Colour(Cyan) + "2" + Colour(Cyan) + " Edit Ghost!",
    "",
    Colour(Red) + "ESC to Quit",
};

struct MenuKey {
  uint8_t Key;
  void (*Run)();
};

constexpr MenuKey MenuKeys[] = {
    {'1', RoomEditor},
    {'2', GhostEditor},
};

}  // namespace

void EditorMenu() {
  DoorSetActive(false);
  for (;;) {
    DoorClearScreen();
    for (const std::string& line : MenuLines) DoorWriteLn(line);
    // A cursor key arrives as 0 and its scan code; each is taken as a key of its own.
    uint8_t key = UpperKey(ReadLocalKey());
    if (key == KeyEsc) return;
    for (const MenuKey& entry : MenuKeys) {
      if (entry.Key == key) entry.Run();
    }
  }
}
