// The adventure's loop over AdventureState, its handler table and the entry state
// that draws the visit's ghost and the room it waits in.
#include <algorithm>
#include <cstdint>
#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "data/visit_file.h"
#include "door/door.h"
#include "host/colour_codes.h"
#include "host/player_record.h"

int16_t AdventureState = Entry;
int16_t CurrentRoom = 1;
int16_t GhostRoom = 1;
uint8_t FruitIndex = 1;
std::string FruitArticle = "a";

namespace {

struct StateEntry {
  int16_t State;
  StateHandler Handler;
};

constexpr StateEntry kStateTable[] = {
    {Entry, EnterAdventure},      {Gate, GateHandler},
    {TooScared, TooScaredHandler}, {Challenge, ChallengeHandler},
    {Fight, FightHandler},        {RanAway, RanAwayHandler},
    {Beaten, BeatenHandler},      {Victory, VictoryHandler},
    {ThrowFruit, ThrowFruitHandler}, {ReceiveGift, ReceiveGiftHandler},
    {EatFruit, EatFruitHandler},  {Capture, CaptureHandler},
    {LeftAlone, LeftAloneHandler}, {GhostSeen, GhostSeenHandler},
    {Explore, ExploreHandler},
};

// Highest record numbers the draws can give, and the slots a file needs for them.
constexpr int kLastGhost = 1000;
constexpr int kLastRoom = 499;

// Whether the draws of record numbers 1..last can ever end. The draw itself stays
// the uniform one; this only looks for one named record first, so that a mansion
// nobody has filled ends the visit instead of drawing forever. A file too short for
// the draws fails the way the draws would fail on it (a read past its end, or a
// missing file), deterministically instead of by chance.
template <typename Record>
bool HasNamedRecord(uint16_t count, int last, void (*load)(int16_t), const Record& target) {
  const int inFile = std::min<int>(last, static_cast<int>(count) - 1);
  for (int n = 1; n <= inFile; ++n) {
    load(static_cast<int16_t>(n));
    if (!target.Name.empty()) return true;
  }
  if (static_cast<int>(count) <= last) load(static_cast<int16_t>(count));
  return false;
}

void TellNotSetUp(const char* missing) {
  DoorWriteLn(std::string("  `4The Gloomry Mansion is not set up yet: it has no ") + missing + ".");
  DoorWriteLn("  `7Please tell your sysop. Your visit ends here.");
  DoorLogLine(std::string("Mansion not set up: no named ") + missing + " to draw");
  DoorWrite("  ");
  DoorPause();
}

}  // namespace

bool MansionHasNamedGhost() {
  return HasNamedRecord(GhostCount(), kLastGhost, LoadTargetGhost, TargetGhost);
}

bool MansionHasNamedRoom() {
  return HasNamedRecord(RoomCount(), kLastRoom, LoadTargetRoom, TargetRoom);
}

StateHandler HandlerFor(int16_t state) {
  for (const StateEntry& entry : kStateTable)
    if (entry.State == state) return entry.Handler;
  return nullptr;
}

void RunAdventure() {
  for (;;) {
    StateHandler handler = HandlerFor(AdventureState);
    // Only the fixed state numbers are ever set; anything else ends the visit
    // through the normal exit rather than looping on nothing.
    if (handler == nullptr) AdventureState = Leave;
    else handler();
    if (AdventureState == Leave) return;
  }
}

void EnterAdventure() {
  // The daily test comes first, so a first entry is recorded whatever follows.
  AdventureState = HasVisitedToday() ? TooScared : Gate;
  LoadPlayerRecord();
  if (!SetUpMansion()) AdventureState = Leave;
}

bool SetUpMansion() {
  ShowTitle(" `0Gloomry  Mansion - `7Setting up the Mansion now!");
  DoorWriteLn("");

  if (!MansionHasNamedGhost()) {
    TellNotSetUp("ghost");
    return false;
  }
  int16_t n;
  do {
    n = static_cast<int16_t>(Random(kLastGhost + 1));
    LoadTargetGhost(n);
  } while (TargetGhost.Name.empty() || n == 0);

  if (!MansionHasNamedRoom()) {
    TellNotSetUp("room");
    return false;
  }
  int16_t r;
  do {
    r = static_cast<int16_t>(Random(kLastRoom + 1));
    LoadTargetRoom(r);
  } while (TargetRoom.Name.empty() || r == 0);
  GhostRoom = r;
  return true;
}
