// Each gift kind's effect on the loaded record, checked byte by byte against the
// record's layout rather than through the setters.
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cstdint>
#include <vector>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "host/drop_file.h"
#include "host/player_record.h"

namespace {

// Runs gifts against a player record filled with a known pattern and compares the whole record
// afterwards, so a write to a wrong place shows up as well as a wrong value. A Field names a place
// in the record by offset and width; Put writes it into both the starting bytes and the expected
// ones. The table covers the gift kinds one by one, a loop covers the kinds without effect, and
// LoseLevel is then tested directly over a range of levels.
struct Field {
  size_t Offset;
  int Width;  // bytes
  int64_t Value;
};

// Writes the lowest byte first: 1000 in two bytes becomes E8 03. The unsigned copy keeps a
// negative value's two's complement bits, so -2 becomes FE FF, and cutting at Width gives the
// right bytes for 1, 2 or 4.
void Put(std::array<uint8_t, PlayerRecordSize>& bytes, const Field& f) {
  auto bits = static_cast<uint64_t>(f.Value);
  for (int i = 0; i < f.Width; ++i) {
    bytes[f.Offset + static_cast<size_t>(i)] = static_cast<uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

// Neighbouring bytes differ, since each is 7 more than the last, modulo 256: byte 0 is 3, byte 1
// is 10, and byte 37 is 262 - 256 = 6. A stray or shifted write is therefore likely to be noticed.
std::array<uint8_t, PlayerRecordSize> Pattern() {
  std::array<uint8_t, PlayerRecordSize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// An empty After list demands that the whole record stays as it was. FairyAfter is separate
// because that gift is checked in Drop and not in the record's bytes.
struct GiftCase {
  const char* Name;
  uint8_t Gift;
  int16_t Times;
  std::vector<Field> Before;  // set on top of the pattern
  std::vector<Field> After;   // the only fields that may differ afterwards
  bool FairyAfter = false;
};

// Names the case in test listings.
void PrintTo(const GiftCase& c, std::ostream* os) { *os << c.Name; }

class GiftTest : public ::testing::TestWithParam<GiftCase> {};

TEST_P(GiftTest, ChangesOnlyItsFields) {
  const GiftCase& c = GetParam();
  auto before = Pattern();
  for (const Field& f : c.Before) Put(before, f);
  Player.Bytes = before;
  // Player, Drop and TargetGhost are globals shared by the cases, so each case sets them all
  // before the call.
  Drop.Fairy = false;
  TargetGhost = GhostRecord{"Spook", c.Gift, c.Times};

  ApplyGift();

  // Starts from the bytes before the gift, so every byte that After does not cover must be
  // unchanged.
  auto expected = before;
  for (const Field& f : c.After) Put(expected, f);
  for (size_t i = 0; i < PlayerRecordSize; ++i)
    EXPECT_EQ(Player.Bytes[i], expected[i]) << c.Name << ": byte " << i;
  EXPECT_EQ(Drop.Fairy, c.FairyAfter) << c.Name;
}

// The high and low cases check that sums stop at the field's limit: 10000 + 30000 is held at
// 32767. The value4_past16 case gives 40000 + 32767 = 72767, which shows a full 32-bit sum. Hit
// points may pass their maximum: 50 + 10 gives 60 with a maximum of 20.
const GiftCase kGiftCases[] = {
    {"kind0", 0, 100, {}, {}},
    {"value1_up", 1, 250, {{OffGiftValue1, 2, 1000}}, {{OffGiftValue1, 2, 1250}}},
    {"value1_high", 1, 30000, {{OffGiftValue1, 2, 10000}}, {{OffGiftValue1, 2, 32767}}},
    {"value1_low", 1, -30000, {{OffGiftValue1, 2, -10000}}, {{OffGiftValue1, 2, -32768}}},
    {"value1_negative", 1, -7, {{OffGiftValue1, 2, 5}}, {{OffGiftValue1, 2, -2}}},
    {"value2", 2, 5, {{OffGiftValue2, 2, 100}}, {{OffGiftValue2, 2, 105}}},
    {"value3", 3, -5, {{OffGiftValue3, 2, 100}}, {{OffGiftValue3, 2, 95}}},
    {"value4_widened", 4, -1, {{OffGiftValue4, 4, 0}}, {{OffGiftValue4, 4, -1}}},
    {"value4_high", 4, 100, {{OffGiftValue4, 4, 2147483600}}, {{OffGiftValue4, 4, 2147483647}}},
    {"value4_past16", 4, 32767, {{OffGiftValue4, 4, 40000}}, {{OffGiftValue4, 4, 72767}}},
    {"value5", 5, 5, {{OffGiftValue5, 2, 32766}}, {{OffGiftValue5, 2, 32767}}},
    {"value6", 6, -32768, {{OffGiftValue6, 2, -1}}, {{OffGiftValue6, 2, -32768}}},
    {"value7", 7, 9, {{OffGiftValue7, 2, 1}}, {{OffGiftValue7, 2, 10}}},
    {"fairy", 8, 100, {}, {}, true},
    {"flag9", 9, 100, {{OffGiftFlag9, 2, 0}}, {{OffGiftFlag9, 2, 1}}},
    {"level", 10, 100, {{OffLevel, 2, 5}, {OffExperience, 4, 123}},
     {{OffLevel, 2, 4}, {OffExperience, 4, 1000}}},
    {"flag11", 11, 100, {{OffGiftFlag11, 1, 0}}, {{OffGiftFlag11, 1, 5}}},
    {"value12", 12, -1000, {{OffGiftValue12, 2, 0}}, {{OffGiftValue12, 2, -1000}}},
    {"flag13", 13, 100, {{OffGiftFlag13, 1, 5}}, {{OffGiftFlag13, 1, 0}}},
    {"value14_widened", 14, -8, {{OffGiftValue14, 4, 7}}, {{OffGiftValue14, 4, -1}}},
    {"value14_low", 14, -100, {{OffGiftValue14, 4, -2147483600}},
     {{OffGiftValue14, 4, -2147483648LL}}},
    {"max_hit_points", 15, 100, {{OffMaxHitPoints, 2, 32760}}, {{OffMaxHitPoints, 2, 32767}}},
    {"hit_points_above_max", 16, 10, {{OffHitPoints, 2, 50}, {OffMaxHitPoints, 2, 20}},
     {{OffHitPoints, 2, 60}}},
    {"hit_points_low", 16, -2, {{OffHitPoints, 2, -32767}}, {{OffHitPoints, 2, -32768}}},
    {"flag17", 17, 100, {{OffGiftFlag17, 2, 0}}, {{OffGiftFlag17, 2, 5}}},
    {"fatal", 18, 100,
     {{OffHitPoints, 2, 40}, {OffGiftValue14, 4, 999}, {OffGiftFlag18, 1, 0}},
     {{OffHitPoints, 2, 0}, {OffGiftValue14, 4, 0}, {OffGiftFlag18, 1, 5}}},
    {"level_then_fatal", 19, 100,
     {{OffLevel, 2, 3}, {OffExperience, 4, 5}, {OffHitPoints, 2, 40}, {OffGiftValue14, 4, 999},
      {OffGiftFlag18, 1, 0}},
     {{OffLevel, 2, 2}, {OffExperience, 4, 100}, {OffHitPoints, 2, 0}, {OffGiftValue14, 4, 0},
      {OffGiftFlag18, 1, 5}}},
    {"kind20", 20, 100, {}, {}},
    {"kind255", 255, -100, {}, {}},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, GiftTest, ::testing::ValuesIn(kGiftCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GiftKinds, FromTwentyUpNothingChanges) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int kind = 20; kind <= 255; ++kind) {
    Player.Bytes = Pattern();
    Drop.Fairy = false;
    // The amount is not zero, so a kind that wrongly added it somewhere would change the record.
    TargetGhost = GhostRecord{"Spook", static_cast<uint8_t>(kind), 1234};
    ApplyGift();
    EXPECT_EQ(Player.Bytes, Pattern()) << kind;
    EXPECT_FALSE(Drop.Fairy) << kind;
  }
}

struct LevelCase {
  int16_t LevelBefore;
  int16_t LevelAfter;
  int32_t ExperienceAfter;  // the pattern's value when unchanged
};

TEST(LoseLevel, ByLevel) {
  // This value is not in LevelExperience, so any experience written by LoseLevel can be told from
  // none.
  const int32_t untouched = 777777;
  // Level 1 stays but still gets 10; 13 drops to 12, the last level with an entry; 14 drops to 13
  // and keeps its experience. Levels of 0 and below change nothing.
  const LevelCase cases[] = {
      {1, 1, 10},          {2, 1, 10},          {3, 2, 100},       {4, 3, 400},
      {5, 4, 1000},        {6, 5, 10000},       {7, 6, 40000},     {8, 7, 100000},
      {9, 8, 400000},      {10, 9, 1000000},    {11, 10, 4000000}, {12, 11, 10000000},
      {13, 12, 10000000},  {14, 13, untouched}, {32767, 32766, untouched},
      {0, 0, untouched},   {-5, -5, untouched}, {-32768, -32768, untouched},
  };
  for (const LevelCase& c : cases) {
    auto bytes = Pattern();
    Put(bytes, {OffLevel, 2, c.LevelBefore});
    Put(bytes, {OffExperience, 4, untouched});
    Player.Bytes = bytes;
    LoseLevel();
    auto expected = bytes;
    Put(expected, {OffLevel, 2, c.LevelAfter});
    Put(expected, {OffExperience, 4, c.ExperienceAfter});
    EXPECT_EQ(Player.Bytes, expected) << "level " << c.LevelBefore;
  }
}

}  // namespace
