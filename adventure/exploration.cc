// Walking the mansion: one room a screen, a prompt that offers the room's exits,
// going home and help.
#include <cstdint>
#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "door/door.h"
#include "host/colour_codes.h"

namespace {

// The exits' command keys, in the order of the record and of the list.
constexpr char kExitKeys[6] = {'N', 'S', 'E', 'W', 'U', 'D'};

}  // namespace

std::string BuildExitList(const RoomRecord& room) {
  std::string list;
  for (int i = 0; i < 6; ++i) {
    if (room.Exit[i] <= 0) continue;
    if (!list.empty()) list += "`0,";
    list += "`@";
    list += kExitKeys[i];
  }
  list += list.empty() ? "`@G`0,`@?" : "`0,`@G`0,`@?";
  return list;
}

std::string AllowedRoomKeys(const std::string& exitList) {
  return StripChar(DoorPlainText(exitList), ',');
}

std::string RoomPrompt(const std::string& userName, const std::string& exitList) {
  return "Enter your command, `%" + userName + " `0[" + exitList + "`0] :";
}

void MoveToRoom(int16_t exitValue) {
  if (exitValue > 0) CurrentRoom = exitValue;
}

void ShowRoom() {
  ShowTitle(" `0Gloomry  Mansion - `7" + RoomBuffer->Name);
  for (const std::string& line : RoomBuffer->Description)
    if (!line.empty()) DoorWriteLn("  `0" + line);
  DoorWriteLn("");
}

void ShowMansionHelp() {
  DoorClearScreen();
  DoorWriteLn("If the following choices are shown, you may :");
  DoorWriteLn("N go North, S go South, E go East, W go West");
  DoorWriteLn("U go Upstairs, D go Downstaris, I to use Item");
  DoorWriteLn("G to Go home, ? displays help");
  DoorWriteLn("");
  DoorWriteLn("Remember your objective is to find the ghost, and get it's gift.");
  DoorPause();
}

void ExploreHandler() {
  // Read afresh at every call: the screen shows the file as it is now.
  LoadRoom(CurrentRoom);
  ShowRoom();
  if (CurrentRoom == GhostRoom) {
    AdventureState = GhostSeen;
    return;
  }
  const std::string list = BuildExitList(*RoomBuffer);
  const char key = DoorPromptKey(' ', AllowedRoomKeys(list), RoomPrompt(DoorUserName(), list));
  switch (key) {
    case 'G':
      AdventureState = Leave;
      return;
    case '?':
      ShowMansionHelp();
      return;
    default:
      for (int i = 0; i < 6; ++i)
        if (kExitKeys[i] == key) MoveToRoom(RoomBuffer->Exit[i]);
      return;
  }
}
