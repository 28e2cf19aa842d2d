// The adventure's state handlers and the pure pieces they are built from.
// Inside adventure/ and its tests only; the rest of the program uses adventure.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct RoomRecord;

// A state handler: reads and sets AdventureState and the run-wide variables.
using StateHandler = void (*)();

// The handler of a state number; null for Leave and for numbers that are no state.
StateHandler HandlerFor(int16_t state);

// ---------------------------------------------------------------------------
// Entry.

// State 1: the daily test, the record load, then the mansion's set-up.
void EnterAdventure();
// The set-up title and the draws of the visit's ghost and its room. False when the
// mansion has no named ghost or no named room to draw (the player was told).
bool SetUpMansion();
// Whether the draw of a ghost among 1..1000 (a room among 1..499) can end: some
// record there has a name. A file too short for the draw fails as its reads would.
bool MansionHasNamedGhost();
bool MansionHasNamedRoom();

// ---------------------------------------------------------------------------
// Gate and fight (states 2 to 8).

void GateHandler();
void TooScaredHandler();
void ChallengeHandler();
void FightHandler();
void RanAwayHandler();
void BeatenHandler();
void VictoryHandler();

// The damage factor by character class.
uint8_t ClassDamageFactor(int8_t characterClass);

// The running values of one fight, all 16-bit as the host's record keeps them.
struct FightValues {
  int16_t PlayerHitPoints = 0;
  int16_t SkeletonHitPoints = 0;
  int16_t PlayerMaxDamage = 0;
  int16_t SkeletonMaxDamage = 0;
};

// The fight's start from the record's values.
FightValues SetUpFight(int16_t hitPoints, int16_t maxHitPoints, int8_t characterClass,
                       int16_t level);

// A blow's damage: 1 + draw of the maximum; at least 1, also for a maximum of 0
// or below.
int16_t BlowDamage(int16_t maxDamage, uint32_t (*draw)(uint32_t));

// What one round did; the round itself is decided by its one roll (1..100).
enum class RoundResult : uint8_t { GoesOn, SkeletonDown, PlayerDown };
struct RoundReport {
  bool PlayerHit = false;  // odd roll: the player's blow lands, else the skeleton's
  int16_t Damage = 0;      // of the blow that landed; 0 when the skeleton was down before its blow
  RoundResult Result = RoundResult::GoesOn;
};
RoundReport PlayRound(FightValues& values, uint32_t roll, uint32_t (*draw)(uint32_t));

// ---------------------------------------------------------------------------
// Rooms (state 100).

void ExploreHandler();
void ShowRoom();
void ShowMansionHelp();
void MoveToRoom(int16_t exitValue);

// The markup list of a room's exits with G and ? after them.
std::string BuildExitList(const RoomRecord& room);
// The keys a room's prompt takes: the list's visible text without its commas.
std::string AllowedRoomKeys(const std::string& exitList);
// The room prompt for the user name shown.
std::string RoomPrompt(const std::string& userName, const std::string& exitList);

// ---------------------------------------------------------------------------
// Ghost and gift (states 87 to 92).

// The title of the encounter's screens, with TargetGhost's name.
std::string EncounterTitle();

void GhostSeenHandler();
void LeftAloneHandler();
void CaptureHandler();
void EatFruitHandler();
void ReceiveGiftHandler();
void ThrowFruitHandler();
bool OfferFruit();

// The ten fruits, numbered from 1 (entry 0 is unused).
extern const std::array<const char*, 11> FruitNames;
// "an" before a fruit whose name starts with a vowel, else "a".
std::string FruitArticleFor(const std::string& fruitName);
// The fruit of FruitIndex; the first fruit for an index outside 1..10.
std::string CurrentFruitName();
// The fruit handed over at capture: 1 + draw of 10, each of the ten equally likely.
uint8_t DrawFruitIndex(uint32_t (*draw)(uint32_t));

// Experience given when a gift takes a level, by the new Level 1..12 (entry 0 unused).
extern const std::array<int32_t, 13> LevelExperience;
