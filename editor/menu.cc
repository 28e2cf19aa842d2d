// The sysop editor's menu: the way into the room and ghost editors.
#include <array>

#include "door/door.h"
#include "editor/editor.h"
#include "editor/record_editor.h"

namespace {

constexpr uint8_t KeyEsc = 27;

constexpr std::array<const char*, 7> MenuLines{
    "",
    "\x10" "C02Gloomry IGM Sysop Editor",
    "",
    "\x10" "C031\x10" "C03 Edit Gloomry IGM!",
    "\x10" "C032\x10" "C03 Edit Ghost!",
    "",
    "\x10" "C04ESC to Quit",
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
    for (const char* line : MenuLines) DoorWriteLn(line);
    // A cursor key arrives as 0 and its scan code; each is taken as a key of its own.
    uint8_t key = UpperKey(ReadLocalKey());
    if (key == KeyEsc) return;
    for (const MenuKey& entry : MenuKeys) {
      if (entry.Key == key) entry.Run();
    }
  }
}
