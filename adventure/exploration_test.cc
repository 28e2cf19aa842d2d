// The room prompt's exit list, its keys and moving through exits.
#include <gtest/gtest.h>

#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "door/door.h"
#include "host/colour_codes.h"

namespace {

// Checks how a room's six exits become the prompt's markup list, how that list becomes the allowed
// keys, and which exit values move the player. WithExits takes the exits in the order north,
// south, east, west, up, down, the same order in which BuildExitList writes their keys. The list
// and key checks share one table, because the keys are derived from the list.
RoomRecord WithExits(int16_t n, int16_t s, int16_t e, int16_t w, int16_t u, int16_t d) {
  RoomRecord room;
  room.Exit = {n, s, e, w, u, d};
  return room;
}

struct ExitCase {
  const char* Name;
  RoomRecord Room;
  const char* List;
  const char* Keys;
};

TEST(ExitList, BuiltInOrderWithHomeAndHelp) {
  const ExitCase cases[] = {
      {"none", WithExits(0, 0, 0, 0, 0, 0), "`@G`0,`@?", "G?"},
      {"negative_is_none", WithExits(-1, -32768, 0, -5, 0, -2), "`@G`0,`@?", "G?"},
      {"north_east", WithExits(2, 0, 7, 0, 0, 0), "`@N`0,`@E`0,`@G`0,`@?", "NEG?"},
      {"down_only", WithExits(0, 0, 0, 0, 0, 500), "`@D`0,`@G`0,`@?", "DG?"},
      {"all_six", WithExits(1, 2, 3, 4, 5, 6),
       "`@N`0,`@S`0,`@E`0,`@W`0,`@U`0,`@D`0,`@G`0,`@?", "NSEWUDG?"},
  };
  // The backtick codes are the host's, translated by the kit's character hook.
  const CharHookFn kept = DoorCharHook;
  DoorCharHook = TranslateColourChar;
  for (const ExitCase& c : cases) {
    const std::string list = BuildExitList(c.Room);
    EXPECT_EQ(list, c.List) << c.Name;
    EXPECT_EQ(AllowedRoomKeys(list), c.Keys) << c.Name;
  }
  // Six keys of 3 characters and five separators of 3 make 33; the ending for G and ? adds 12.
  EXPECT_EQ(BuildExitList(WithExits(1, 2, 3, 4, 5, 6)).size(), 45u);
  // The hook is global, so it is put back for the tests that run later.
  DoorCharHook = kept;
}

TEST(RoomPrompt, NamesThePlayerAndTheList) {
  EXPECT_EQ(RoomPrompt("Joe", "`@G`0,`@?"), "Enter your command, `%Joe `0[`@G`0,`@?`0] :");
}

TEST(MoveToRoom, OnlyPositiveExitsMove) {
  // Zero and negative exits keep the starting room; 32767 shows that no upper limit is applied.
  const struct { int16_t Start, Exit, After; } cases[] = {
      {1, 5, 5}, {5, 5, 5}, {3, 0, 3}, {3, -1, 3}, {3, -32768, 3}, {3, 32767, 32767},
  };
  for (const auto& c : cases) {
    CurrentRoom = c.Start;
    MoveToRoom(c.Exit);
    EXPECT_EQ(CurrentRoom, c.After) << c.Start << " via " << c.Exit;
  }
}

}  // namespace
