// One 236-byte record of the host's PLAYER.DAT. The module changes a few fields
// through saturating setters; every other byte goes back exactly as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t PlayerRecordSize = 236;

// Field offsets inside the record.
enum PlayerField : size_t {
  OffHitPoints = 72,
  OffMaxHitPoints = 78,
  OffWeaponName = 82,
  OffGiftValue7 = 105,
  OffGiftValue12 = 107,
  OffGiftValue14 = 109,
  OffGiftValue4 = 113,
  OffGiftValue2 = 117,
  OffGiftValue1 = 119,
  OffGiftValue3 = 121,
  OffGiftFlag17 = 125,
  OffLevel = 127,
  OffGiftFlag18 = 154,
  OffGiftValue5 = 156,
  OffExperience = 158,
  OffGiftFlag11 = 163,
  OffCharacterClass = 179,
  OffGiftFlag9 = 180,
  OffGiftValue6 = 210,
  OffGiftFlag13 = 232,
};

struct PlayerRecord {
  std::array<uint8_t, PlayerRecordSize> Bytes{};

  int16_t GetInt16(size_t offset) const;
  void SetInt16(size_t offset, int16_t value);
  int32_t GetInt32(size_t offset) const;
  void SetInt32(size_t offset, int32_t value);
  uint8_t GetByte(size_t offset) const { return Bytes[offset]; }
  void SetByte(size_t offset, uint8_t value) { Bytes[offset] = value; }
};

// The loaded record of the visiting player.
extern PlayerRecord Player;

// Reads record RecordNumber of PlayerFilePath; sets RecordLoaded.
void LoadPlayerRecord();
// Writes the record back over record RecordNumber.
void SavePlayerRecord();

// Fields the adventure reads.
int16_t HitPoints();
void SetHitPoints(int16_t value);
int16_t MaxHitPoints();
int16_t Level();
void SetLevel(int16_t value);
int32_t Experience();
void SetExperience(int32_t value);
int8_t CharacterClass();
// At most the characters that lie inside the record, whatever the length byte says.
std::string WeaponName();

// The gift setters.
void AddGiftValue1(int16_t amount);
void AddGiftValue2(int16_t amount);
void AddGiftValue3(int16_t amount);
void AddGiftValue4(int16_t amount);
void AddGiftValue5(int16_t amount);
void AddGiftValue6(int16_t amount);
void AddGiftValue7(int16_t amount);
void AddGiftValue12(int16_t amount);
void AddGiftValue14(int32_t amount);
void AddMaxHitPoints(int16_t amount);
void AddHitPoints(int16_t amount);
void SetGiftFlag9(bool value);
void SetGiftFlag11(bool value);
void SetGiftFlag13(bool value);
void SetGiftFlag17(bool value);
void ApplyFatalGift();
