// The fight's arithmetic: factors, the 16-bit product, blows and rounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "adventure/handlers.h"

namespace {

// Draws that give the top or the bottom of the range, and remember what was asked.
std::vector<uint32_t> Asked;
uint32_t DrawTop(uint32_t n) {
  Asked.push_back(n);
  return n == 0 ? 0 : n - 1;
}
uint32_t DrawBottom(uint32_t n) {
  Asked.push_back(n);
  return 0;
}

TEST(ClassDamageFactor, TableAndFallback) {
  const struct { int8_t Class; uint8_t Factor; } cases[] = {
      {1, 10}, {2, 8}, {3, 6}, {0, 8}, {4, 8}, {-1, 8}, {127, 8}, {-128, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassDamageFactor(c.Class), c.Factor) << int(c.Class);
}

TEST(SetUpFight, MaximumDamageIsTheSixteenBitProduct) {
  const struct {
    int8_t Class;
    int16_t Level;
    int16_t Player;
    int16_t Skeleton;
  } cases[] = {
      {1, 3, 30, 10},   {2, 4, 32, 10},        {3, 1, 6, 2},
      {1, 0, 0, 0},     {2, 1, 8, 2},          {9, 2, 16, 5},
      // 10 x 5000 = 50000 wraps to -15536; the third is rounded toward zero.
      {1, 5000, -15536, -5178},
      {3, -2, -12, -4},
  };
  for (const auto& c : cases) {
    const FightValues v = SetUpFight(77, 99, c.Class, c.Level);
    EXPECT_EQ(v.PlayerHitPoints, 77);
    EXPECT_EQ(v.SkeletonHitPoints, 99);
    EXPECT_EQ(v.PlayerMaxDamage, c.Player) << int(c.Class) << " " << c.Level;
    EXPECT_EQ(v.SkeletonMaxDamage, c.Skeleton) << int(c.Class) << " " << c.Level;
  }
}

TEST(BlowDamage, OneToMaximumAndAtLeastOne) {
  const struct {
    int16_t Max;
    uint32_t (*Draw)(uint32_t);
    uint32_t AskedFor;
    int16_t Damage;
  } cases[] = {
      {10, DrawTop, 10, 10},   {10, DrawBottom, 10, 1}, {1, DrawTop, 1, 1},
      {0, DrawTop, 0, 1},      {-5, DrawTop, 0, 1},     {32767, DrawTop, 32767, 32767},
      {-32768, DrawTop, 0, 1},
  };
  for (const auto& c : cases) {
    Asked.clear();
    EXPECT_EQ(BlowDamage(c.Max, c.Draw), c.Damage) << c.Max;
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], c.AskedFor) << c.Max;
  }
}

struct RoundCase {
  const char* Name;
  FightValues Start;
  uint32_t Roll;
  bool PlayerHit;
  int16_t Damage;
  int16_t PlayerAfter;
  int16_t SkeletonAfter;
  RoundResult Result;
};

TEST(PlayRound, OneRollDecidesWhichBlowLands) {
  const RoundCase cases[] = {
      {"odd_hits", {50, 40, 10, 3}, 1, true, 10, 50, 30, RoundResult::GoesOn},
      {"even_misses", {50, 40, 10, 3}, 100, false, 3, 47, 40, RoundResult::GoesOn},
      {"skeleton_down", {50, 10, 10, 3}, 99, true, 10, 50, 0, RoundResult::SkeletonDown},
      {"player_down", {3, 40, 10, 3}, 2, false, 3, 0, 40, RoundResult::PlayerDown},
      {"small_damage_one", {5, 5, 2, 0}, 4, false, 1, 4, 5, RoundResult::GoesOn},
      // A player already at 0 whose blow does not fell the skeleton is beaten.
      {"player_at_zero", {0, 40, 10, 3}, 3, true, 10, 0, 30, RoundResult::PlayerDown},
      // A skeleton already below zero stays below zero.
      {"skeleton_saturates", {9, -32000, 10000, 3333}, 5, true, 10000, 9, -32768,
       RoundResult::SkeletonDown},
      {"player_saturates", {-32768, 40, 10, 3}, 6, false, 3, -32768, 40,
       RoundResult::PlayerDown},
      // A skeleton that starts with no hit points falls to a miss as well, before
      // its own blow: the player takes nothing, also at 1 hit point.
      {"miss_skeleton_at_zero", {1, 0, 10, 3}, 2, false, 0, 1, 0, RoundResult::SkeletonDown},
      {"miss_skeleton_below_zero", {50, -5, 10, 3}, 100, false, 0, 50, -5,
       RoundResult::SkeletonDown},
      {"hit_skeleton_below_zero", {50, -5, 10, 3}, 1, true, 10, 50, -15,
       RoundResult::SkeletonDown},
  };
  for (const RoundCase& c : cases) {
    FightValues v = c.Start;
    Asked.clear();
    const RoundReport r = PlayRound(v, c.Roll, DrawTop);
    // One draw for the blow that landed, none when no blow did.
    EXPECT_EQ(Asked.size(), c.Damage > 0 ? 1u : 0u) << c.Name;
    EXPECT_EQ(r.PlayerHit, c.PlayerHit) << c.Name;
    EXPECT_EQ(r.Damage, c.Damage) << c.Name;
    EXPECT_EQ(v.PlayerHitPoints, c.PlayerAfter) << c.Name;
    EXPECT_EQ(v.SkeletonHitPoints, c.SkeletonAfter) << c.Name;
    EXPECT_EQ(r.Result, c.Result) << c.Name;
    EXPECT_EQ(v.PlayerMaxDamage, c.Start.PlayerMaxDamage) << c.Name;
  }
}

}  // namespace
