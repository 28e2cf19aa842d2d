/*
 * Checks the player record at two levels: the fields in memory and the record's place in
 * PLAYER.DAT. The fixture resets the global Drop and Player around the tests, because the
 * functions under test take their path, record number and bytes from them. Memory tests fill the
 * record with a known byte, call a setter and look at the field and at its neighbours. File tests
 * write patterned records, load one, save it and compare the file. Loads and saves that must end
 * the program run in a child process, where the exit code is the result.
 */
#include "host/player_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

#include "host/drop_file.h"
#include "host/host_test_support.h"
#include "tests/support/without_root.h"

namespace {

// Bytes that differ at every offset, so a byte moved or lost shows.
std::string PatternRecord(int seed) {
  std::string bytes(PlayerRecordSize, '\0');
  // The factor 7 is odd, so the pattern repeats only after 256 bytes, more than the 236 of a
  // record. The seed shifts it by 31: seed 0 starts at 1, seed 1 at 32.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
  return bytes;
}

class PlayerRecordTest : public HostDirTest {
 protected:
  void SetUp() override {
    HostDirTest::SetUp();
    // Comes before the path is set, so that nothing it does to Drop can undo that assignment.
    InitHostLink();
    Drop.PlayerFilePath = dir_ + "PLAYER.DAT";
    // Zeroes whatever an earlier test left in the global record.
    Player = PlayerRecord{};
  }
  void TearDown() override {
    InitHostLink();
    HostDirTest::TearDown();
  }
};

TEST_F(PlayerRecordTest, IntegersAreLittleEndian) {
  Player.SetInt16(OffHitPoints, -2);
  // The raw bytes are checked as well as the getters, since a getter and a setter that both
  // swapped the bytes would still agree with each other.
  EXPECT_EQ(Player.Bytes[72], 0xFE);
  EXPECT_EQ(Player.Bytes[73], 0xFF);
  Player.SetInt16(OffMaxHitPoints, 0x1234);
  EXPECT_EQ(Player.Bytes[78], 0x34);
  EXPECT_EQ(Player.Bytes[79], 0x12);
  Player.SetInt32(OffExperience, 0x01020304);
  EXPECT_EQ(Player.Bytes[158], 0x04);
  EXPECT_EQ(Player.Bytes[161], 0x01);
  Player.SetInt32(OffGiftValue4, INT32_MIN);
  EXPECT_EQ(Player.GetInt32(OffGiftValue4), INT32_MIN);
  // Read again after the later writes, none of which may spill into offset 78.
  EXPECT_EQ(Player.GetInt16(OffMaxHitPoints), 0x1234);
  EXPECT_EQ(HitPoints(), -2);
  EXPECT_EQ(MaxHitPoints(), 0x1234);
  EXPECT_EQ(Experience(), 0x01020304);
}

TEST_F(PlayerRecordTest, LoadAndSaveLeaveUntouchedBytesEqual) {
  const std::string file = PatternRecord(0) + PatternRecord(1) + PatternRecord(2);
  Write("PLAYER.DAT", file);
  // The middle record of three, so a write at the wrong place shows on either side.
  Drop.RecordNumber = 1;
  LoadPlayerRecord();
  EXPECT_TRUE(RecordLoaded());
  EXPECT_EQ(std::string(Player.Bytes.begin(), Player.Bytes.end()), PatternRecord(1));

  SavePlayerRecord();
  // No field has changed since the load, so the whole file must come back byte for byte.
  EXPECT_EQ(Read("PLAYER.DAT"), file);

  // One field of each width: two bytes here, then four, then one.
  AddGiftValue1(1);
  AddGiftValue14(-1);
  SetGiftFlag13(true);
  SavePlayerRecord();
  const std::string saved = Read("PLAYER.DAT");
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_EQ(saved.substr(0, PlayerRecordSize), PatternRecord(0));
  EXPECT_EQ(saved.substr(2 * PlayerRecordSize), PatternRecord(2));
  for (size_t i = 0; i < PlayerRecordSize; ++i) {
    // The bytes the three setters may change: 119 to 120, 109 to 112, and 232.
    const bool touched = (i >= OffGiftValue1 && i < OffGiftValue1 + 2) ||
                         (i >= OffGiftValue14 && i < OffGiftValue14 + 4) || i == OffGiftFlag13;
    if (!touched) {
      EXPECT_EQ(saved[PlayerRecordSize + i], file[PlayerRecordSize + i]) << i;
    }
  }
  // The pattern had (232 * 7 + 31 + 1) & 0xFF = 120 here, so the zero can only come from the
  // setter.
  EXPECT_EQ(static_cast<uint8_t>(saved[PlayerRecordSize + OffGiftFlag13]), 0);
}

// One addition to one field: Before is stored at Offset, Apply adds Amount through the setter
// under test, and After must be read back.
struct SetterCase {
  const char* Name;
  size_t Offset;
  bool Wide;  // 32-bit field
  int32_t Before;
  int32_t Amount;
  int32_t After;
  // Takes 32 bits in every row so that setters of both widths fit one table; a lambda without
  // captures converts to this pointer.
  void (*Apply)(int32_t);
};

// Lets a 16-bit setter take the table's 32-bit amount. The cast would cut a larger number, so a
// row that uses it must keep Amount within int16_t.
void Narrow(void (*setter)(int16_t), int32_t amount) { setter(static_cast<int16_t>(amount)); }

// The high and low rows step past a limit: 10000 + 30000 must stop at 32767. The row that reaches
// 70000 shows that value 4 is not held to 16 bits.
const SetterCase kSetterCases[] = {
    {"value1 high", OffGiftValue1, false, 10000, 30000, 32767, [](int32_t a) { Narrow(AddGiftValue1, a); }},
    {"value1 low", OffGiftValue1, false, -10000, -30000, -32768, [](int32_t a) { Narrow(AddGiftValue1, a); }},
    {"value1 plain", OffGiftValue1, false, 5, -7, -2, [](int32_t a) { Narrow(AddGiftValue1, a); }},
    {"value2 high", OffGiftValue2, false, 32767, 1, 32767, [](int32_t a) { Narrow(AddGiftValue2, a); }},
    {"value2 low", OffGiftValue2, false, -32768, -1, -32768, [](int32_t a) { Narrow(AddGiftValue2, a); }},
    {"value3 high", OffGiftValue3, false, 20000, 20000, 32767, [](int32_t a) { Narrow(AddGiftValue3, a); }},
    {"value3 low", OffGiftValue3, false, -20000, -20000, -32768, [](int32_t a) { Narrow(AddGiftValue3, a); }},
    {"value4 widened", OffGiftValue4, true, 0, -1, -1, [](int32_t a) { Narrow(AddGiftValue4, a); }},
    {"value4 high", OffGiftValue4, true, INT32_MAX - 5, 30000, INT32_MAX, [](int32_t a) { Narrow(AddGiftValue4, a); }},
    {"value4 low", OffGiftValue4, true, INT32_MIN + 5, -30000, INT32_MIN, [](int32_t a) { Narrow(AddGiftValue4, a); }},
    {"value4 beyond 16 bits", OffGiftValue4, true, 40000, 30000, 70000, [](int32_t a) { Narrow(AddGiftValue4, a); }},
    {"value5 high", OffGiftValue5, false, 32000, 1000, 32767, [](int32_t a) { Narrow(AddGiftValue5, a); }},
    {"value5 low", OffGiftValue5, false, -32000, -1000, -32768, [](int32_t a) { Narrow(AddGiftValue5, a); }},
    {"value6 high", OffGiftValue6, false, 32000, 1000, 32767, [](int32_t a) { Narrow(AddGiftValue6, a); }},
    {"value6 low", OffGiftValue6, false, -32000, -1000, -32768, [](int32_t a) { Narrow(AddGiftValue6, a); }},
    {"value7 high", OffGiftValue7, false, 32000, 1000, 32767, [](int32_t a) { Narrow(AddGiftValue7, a); }},
    {"value7 low", OffGiftValue7, false, -32000, -1000, -32768, [](int32_t a) { Narrow(AddGiftValue7, a); }},
    {"value12 high", OffGiftValue12, false, 32000, 1000, 32767, [](int32_t a) { Narrow(AddGiftValue12, a); }},
    {"value12 low", OffGiftValue12, false, -32000, -1000, -32768, [](int32_t a) { Narrow(AddGiftValue12, a); }},
    {"value14 high", OffGiftValue14, true, INT32_MAX, 1, INT32_MAX, [](int32_t a) { AddGiftValue14(a); }},
    {"value14 low", OffGiftValue14, true, INT32_MIN, -1, INT32_MIN, [](int32_t a) { AddGiftValue14(a); }},
    {"value14 plain", OffGiftValue14, true, 100, -30000, -29900, [](int32_t a) { AddGiftValue14(a); }},
    {"max hit points high", OffMaxHitPoints, false, 32760, 100, 32767, [](int32_t a) { Narrow(AddMaxHitPoints, a); }},
    {"max hit points low", OffMaxHitPoints, false, -32760, -100, -32768, [](int32_t a) { Narrow(AddMaxHitPoints, a); }},
    {"hit points high", OffHitPoints, false, 30000, 30000, 32767, [](int32_t a) { Narrow(AddHitPoints, a); }},
    {"hit points low", OffHitPoints, false, -30000, -30000, -32768, [](int32_t a) { Narrow(AddHitPoints, a); }},
};

TEST_F(PlayerRecordTest, SettersSaturateAtTheirLimits) {
  for (const SetterCase& c : kSetterCases) {
    Player = PlayerRecord{};
    // A fill other than zero, so a setter that clears or overwrites a neighbouring byte is caught
    // below.
    Player.Bytes.fill(0xA5);
    if (c.Wide) {
      Player.SetInt32(c.Offset, c.Before);
    } else {
      Player.SetInt16(c.Offset, static_cast<int16_t>(c.Before));
    }
    // Copied after Before is stored, so any difference from here on is the setter's doing.
    PlayerRecord before = Player;
    c.Apply(c.Amount);
    const int32_t after = c.Wide ? Player.GetInt32(c.Offset) : Player.GetInt16(c.Offset);
    EXPECT_EQ(after, c.After) << c.Name;
    const size_t width = c.Wide ? 4 : 2;
    for (size_t i = 0; i < PlayerRecordSize; ++i) {
      if (i < c.Offset || i >= c.Offset + width) {
        EXPECT_EQ(Player.Bytes[i], before.Bytes[i]) << c.Name << " byte " << i;
      }
    }
    // The setters work on memory alone and must not make the record count as loaded.
    EXPECT_FALSE(RecordLoaded()) << c.Name;
  }
}

TEST_F(PlayerRecordTest, FlagSettersStoreTheirValues) {
  const struct {
    const char* Name;
    void (*Set)(bool);
    size_t Offset;
    bool Wide;  // 16-bit field
    int OnTrue;
    int OnFalse;
  } cases[] = {
      {"flag 9", SetGiftFlag9, OffGiftFlag9, true, 1, 0},
      {"flag 11", SetGiftFlag11, OffGiftFlag11, false, 5, 0},
      {"flag 13 reversed", SetGiftFlag13, OffGiftFlag13, false, 0, 5},
      {"flag 17", SetGiftFlag17, OffGiftFlag17, true, 5, 0},
  };
  for (const auto& c : cases) {
    for (bool value : {true, false}) {
      // 0xEE is none of the stored values 0, 1 and 5, so a setter that writes nothing fails for
      // the zeros too.
      Player.Bytes.fill(0xEE);
      c.Set(value);
      const int stored = c.Wide ? Player.GetInt16(c.Offset) : Player.GetByte(c.Offset);
      EXPECT_EQ(stored, value ? c.OnTrue : c.OnFalse) << c.Name << " " << value;
      const size_t width = c.Wide ? 2 : 1;
      // The bytes on both sides catch a store that is too wide or misplaced.
      EXPECT_EQ(Player.GetByte(c.Offset - 1), 0xEE) << c.Name;
      EXPECT_EQ(Player.GetByte(c.Offset + width), 0xEE) << c.Name;
    }
  }
}

TEST_F(PlayerRecordTest, FatalGiftAndTheFieldsTheAdventureUses) {
  Player.Bytes.fill(0x11);
  ApplyFatalGift();
  EXPECT_EQ(HitPoints(), 0);
  EXPECT_EQ(Player.GetInt32(OffGiftValue14), 0);
  EXPECT_EQ(Player.GetByte(OffGiftFlag18), 5);
  // Flag 18 takes one byte; the fill right after it must survive.
  EXPECT_EQ(Player.GetByte(OffGiftFlag18 + 1), 0x11);

  SetHitPoints(-3);
  SetLevel(12);
  // Too large for 16 bits, so a setter or getter that dropped the upper half would fail.
  SetExperience(-70000);
  Player.SetByte(OffCharacterClass, 0xFF);
  EXPECT_EQ(Player.GetInt16(OffHitPoints), -3);
  EXPECT_EQ(Level(), 12);
  EXPECT_EQ(Player.GetInt16(OffLevel), 12);
  EXPECT_EQ(Experience(), -70000);
  EXPECT_EQ(CharacterClass(), -1);
}

TEST_F(PlayerRecordTest, WeaponNameStaysInsideTheRecord) {
  const struct {
    uint8_t Length;
    // The text starts at 83, which leaves 236 - 83 = 153 characters: 153 is the longest length
    // taken as it stands, while 154 and 255 are cut.
    size_t Expected;
  } cases[] = {{0, 0}, {5, 5}, {153, 153}, {154, 153}, {255, 153}};
  for (const auto& c : cases) {
    // Each letter follows from its offset, so the ends of the name tell where it was taken from.
    for (size_t i = 0; i < PlayerRecordSize; ++i) Player.Bytes[i] = static_cast<uint8_t>('A' + i % 26);
    Player.Bytes[OffWeaponName] = c.Length;
    const std::string name = WeaponName();
    ASSERT_EQ(name.size(), c.Expected) << int(c.Length);
    if (!name.empty()) {
      EXPECT_EQ(name.front(), static_cast<char>('A' + 83 % 26));
      // The last character sits at 82 plus the length: for 153 that is 235, the final byte of the
      // record.
      EXPECT_EQ(name.back(), static_cast<char>('A' + (82 + c.Expected) % 26));
    }
  }
}

using PlayerRecordDeathTest = PlayerRecordTest;

TEST_F(PlayerRecordDeathTest, RecordAtTheEndOfTheFileStopsWith100) {
  // Record 2 missing, then only partly there.
  for (const size_t tail : {size_t{0}, PlayerRecordSize - 1}) {
    // A tail of 0 ends the file where record 2 would begin; one of 235 leaves that record a single
    // byte short.
    Write("PLAYER.DAT", PatternRecord(0) + PatternRecord(1) + PatternRecord(2).substr(0, tail));
    Drop.RecordNumber = 2;
    EXPECT_EXIT(LoadPlayerRecord(), ::testing::ExitedWithCode(100), "") << tail;
  }
  // The file still ends in the partial record 2, which must not stop the full record before it
  // from loading.
  Drop.RecordNumber = 1;
  LoadPlayerRecord();
  EXPECT_EQ(std::string(Player.Bytes.begin(), Player.Bytes.end()), PatternRecord(1));
}

// The record is loaded to be saved at exit: a file that cannot take the save stops
// the visit at the load, before the player plays for nothing.
TEST_F(PlayerRecordDeathTest, ReadOnlyFileStopsTheLoadWith5) {
  Write("PLAYER.DAT", PatternRecord(0));
  ASSERT_EQ(chmod((dir_ + "PLAYER.DAT").c_str(), 0444), 0);
  // Lets other users into the directory, so that the refusal comes from the read-only file and not
  // from the path.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  Drop.RecordNumber = 0;
  EXPECT_EQ(ExitStatusWithoutRoot([] {
              LoadPlayerRecord();
              // Reached only if the load returns; either code differs from the expected 5, so the
              // test then fails.
              std::_Exit(RecordLoaded() ? 1 : 2);
            }),
            5);
  EXPECT_EQ(Read("PLAYER.DAT"), PatternRecord(0));
}

TEST_F(PlayerRecordDeathTest, MissingFileStopsWith2) {
  Drop.RecordNumber = 0;
  EXPECT_EXIT(LoadPlayerRecord(), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(SavePlayerRecord(), ::testing::ExitedWithCode(2), "");
  EXPECT_FALSE(Exists("PLAYER.DAT"));  // never created
}

}  // namespace
