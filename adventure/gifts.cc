// What eating a ghost's fruit does to the player: one entry per gift kind.
#include <array>
#include <cstdint>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "host/drop_file.h"
#include "host/player_record.h"

// Turns the visit's ghost into a change to the player: ApplyGift uses TargetGhost.Gift as an index
// into a table of functions and passes TargetGhost.Times as the amount. Entries that set a flag or
// take a level ignore the amount.
const std::array<int32_t, 13> LevelExperience = {
    0, 10, 100, 400, 1000, 10000, 40000, 100000, 400000, 1000000, 4000000, 10000000, 10000000,
};

namespace {

using GiftFn = void (*)(int16_t times);

void Nothing(int16_t) {}
void GrantFairy(int16_t) { SetFairy(true); }
void Flag9(int16_t) { SetGiftFlag9(true); }
void Flag11(int16_t) { SetGiftFlag11(true); }
void Flag13(int16_t) { SetGiftFlag13(true); }
void Flag17(int16_t) { SetGiftFlag17(true); }
void Value14(int16_t times) { AddGiftValue14(static_cast<int32_t>(times)); }
void TakeLevel(int16_t) { LoseLevel(); }
void Fatal(int16_t) { ApplyFatalGift(); }
void LevelThenFatal(int16_t) {
  LoseLevel();
  ApplyFatalGift();
}

// Indexed by the gift kind; kinds from 20 up do nothing.
constexpr std::array<GiftFn, 20> kGifts = {
    Nothing,        AddGiftValue1, AddGiftValue2,  AddGiftValue3,  AddGiftValue4,
    AddGiftValue5,  AddGiftValue6, AddGiftValue7,  GrantFairy,         Flag9,
    TakeLevel,      Flag11,        AddGiftValue12, Flag13,         Value14,
    AddMaxHitPoints, AddHitPoints, Flag17,         Fatal,          LevelThenFatal,
};

}  // namespace

void ApplyGift() {
  // The bound is tested before the lookup, because a kind can be as high as 255 and the table ends
  // at 19.
  if (TargetGhost.Gift < kGifts.size()) kGifts[TargetGhost.Gift](TargetGhost.Times);
}

void LoseLevel() {
  // Level 1 is not lowered, but its experience is still reset to 10.
  if (Level() > 1) SetLevel(static_cast<int16_t>(Level() - 1));
  const int16_t level = Level();
  // Uses the level after the loss: 5 becomes 4 and gives 1000. Levels outside the table keep their
  // experience.
  if (level >= 1 && level <= 12) SetExperience(LevelExperience[level]);
}
