// The adventure's loop over AdventureState, its handler table and the entry state
// that draws the visit's ghost and the room it waits in.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// Whether the draws of record numbers 1..last can ever end, from which records of
// the file have a name (named, one entry per whole record). The draw itself stays
// the uniform one; this only looks for one named record first, so that a mansion
// nobody has filled ends the visit instead of drawing forever. A file too short for
// the draws fails the way the draws would fail on it (a read past its end),
// deterministically instead of by chance. The count is the file's 16-bit one.
bool HasNamedRecord(const std::vector<bool>& named, int last, void (*load)(int16_t)) {
  const uint16_t count = static_cast<uint16_t>(named.size() & 0xFFFF);
  const int inFile = std::min<int>(last, static_cast<int>(count) - 1);
  for (int n = 1; n <= inFile; ++n)
    if (named[static_cast<size_t>(n)]) return true;
  if (static_cast<int>(count) <= last) load(static_cast<int16_t>(count));
  return false;
}

// repeat { n := Random(last + 1); load n } until the loaded Name is not empty and n
// is not 0. The records that named shows without a name, and record 0, would be
// loaded only to be passed over, so they are passed over unloaded: the same draws
// are made and the same one is kept. A number past the copy is loaded as drawn.
template <typename Record>
int16_t DrawNamedRecord(const std::vector<bool>& named, int last, void (*load)(int16_t),
                        const Record& target) {
  for (;;) {
    const auto n = static_cast<int16_t>(Random(static_cast<uint32_t>(last) + 1));
    if (n == 0) continue;
    if (static_cast<size_t>(n) < named.size() && !named[static_cast<size_t>(n)]) continue;
    load(n);
    if (!target.Name.empty()) return n;
  }
}

void TellNotSetUp(const char* missing) {
  DoorWriteLn(std::string("  `4The Gloomry Mansion is not set up yet: it has no ") + missing + ".");
  DoorWriteLn("  `7Please tell your sysop. Your visit ends here.");
  DoorLogLine(std::string("Mansion not set up: no named ") + missing + " to draw");
  DoorWrite("  ");
  DoorPause();
}

}  // namespace

bool MansionHasNamedGhost() { return HasNamedRecord(NamedGhosts(), kLastGhost, LoadTargetGhost); }

bool MansionHasNamedRoom() { return HasNamedRecord(NamedRooms(), kLastRoom, LoadTargetRoom); }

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

  // Each file is read once for the names; the drawn records are then loaded.
  const std::vector<bool> ghosts = NamedGhosts();
  if (!HasNamedRecord(ghosts, kLastGhost, LoadTargetGhost)) {
    TellNotSetUp("ghost");
    return false;
  }
  DrawNamedRecord(ghosts, kLastGhost, LoadTargetGhost, TargetGhost);

  const std::vector<bool> rooms = NamedRooms();
  if (!HasNamedRecord(rooms, kLastRoom, LoadTargetRoom)) {
    TellNotSetUp("room");
    return false;
  }
  GhostRoom = DrawNamedRecord(rooms, kLastRoom, LoadTargetRoom, TargetRoom);
  return true;
}
