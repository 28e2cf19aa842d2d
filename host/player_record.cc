// The visiting player's record of the host's PLAYER.DAT.
#include "host/player_record.h"

#include <algorithm>
#include <cassert>

#include "door/door.h"
#include "host/drop_file.h"

// One global shared by the functions below: the load fills it, the setters change it in memory
// only, and the file sees nothing until SavePlayerRecord.
PlayerRecord Player;

int16_t PlayerRecord::GetInt16(size_t offset) const {
  assert(offset + 2 <= PlayerRecordSize);
  // Low byte first. The last cast brings back the sign: bytes FE FF give 0xFFFE, which is -2.
  return static_cast<int16_t>(static_cast<uint16_t>(Bytes[offset] | (Bytes[offset + 1] << 8)));
}

void PlayerRecord::SetInt16(size_t offset, int16_t value) {
  assert(offset + 2 <= PlayerRecordSize);
  // Made unsigned first, so the shift below works on plain bits: -2 becomes 0xFFFE, stored as FE
  // FF.
  const auto bits = static_cast<uint16_t>(value);
  Bytes[offset] = static_cast<uint8_t>(bits & 0xFF);
  Bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

int32_t PlayerRecord::GetInt32(size_t offset) const {
  assert(offset + 4 <= PlayerRecordSize);
  uint32_t bits = 0;
  // Runs from the highest byte down, so the byte at offset ends up lowest: 04 03 02 01 gives
  // 0x01020304.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | Bytes[offset + static_cast<size_t>(i)];
  return static_cast<int32_t>(bits);
}

void PlayerRecord::SetInt32(size_t offset, int32_t value) {
  assert(offset + 4 <= PlayerRecordSize);
  auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) {
    Bytes[offset + i] = static_cast<uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

void LoadPlayerRecord() {
  // Loaded to be saved at exit: a file that cannot take the save stops the visit
  // now, before the player plays for nothing.
  ReadRecord(Drop.PlayerFilePath, Drop.RecordNumber, PlayerRecordSize, Player.Bytes.data(),
             RecordRead::ForUpdate);
  // Set once ReadRecord has returned, so the mark never runs ahead of the bytes.
  Drop.RecordLoaded = true;
}

void SavePlayerRecord() {
  // Uses the same Drop fields as the load; changing the path or number in between would overwrite
  // a different record.
  WriteRecord(Drop.PlayerFilePath, Drop.RecordNumber, PlayerRecordSize, Player.Bytes.data());
}

int16_t HitPoints() { return Player.GetInt16(OffHitPoints); }
void SetHitPoints(int16_t value) { Player.SetInt16(OffHitPoints, value); }
int16_t MaxHitPoints() { return Player.GetInt16(OffMaxHitPoints); }
int16_t Level() { return Player.GetInt16(OffLevel); }
void SetLevel(int16_t value) { Player.SetInt16(OffLevel, value); }
int32_t Experience() { return Player.GetInt32(OffExperience); }
void SetExperience(int32_t value) { Player.SetInt32(OffExperience, value); }
// GetByte is unsigned; the cast makes a stored 0xFF read as -1.
int8_t CharacterClass() { return static_cast<int8_t>(Player.GetByte(OffCharacterClass)); }

std::string WeaponName() {
  // The length byte may claim more than the record holds.
  const size_t first = OffWeaponName + 1;
  // The text starts at 83, leaving 236 - 83 = 153 characters: a length byte of 200 gives 153, one
  // of 5 gives 5.
  const size_t length = std::min<size_t>(Player.GetByte(OffWeaponName), PlayerRecordSize - first);
  return std::string(reinterpret_cast<const char*>(Player.Bytes.data() + first), length);
}

namespace {

void Add16(size_t offset, int16_t amount) {
  // Stops at the limits of the type instead of wrapping: 10000 + 30000 stores 32767.
  Player.SetInt16(offset, SatAdd16(Player.GetInt16(offset), amount));
}

void Add32(size_t offset, int32_t amount) {
  Player.SetInt32(offset, SatAdd32(Player.GetInt32(offset), amount));
}

}  // namespace

void AddGiftValue1(int16_t amount) { Add16(OffGiftValue1, amount); }
void AddGiftValue2(int16_t amount) { Add16(OffGiftValue2, amount); }
void AddGiftValue3(int16_t amount) { Add16(OffGiftValue3, amount); }
// A 32-bit field with a 16-bit amount: 40000 + 30000 reaches 70000, and -1 still takes one away.
void AddGiftValue4(int16_t amount) { Add32(OffGiftValue4, static_cast<int32_t>(amount)); }
void AddGiftValue5(int16_t amount) { Add16(OffGiftValue5, amount); }
void AddGiftValue6(int16_t amount) { Add16(OffGiftValue6, amount); }
void AddGiftValue7(int16_t amount) { Add16(OffGiftValue7, amount); }
void AddGiftValue12(int16_t amount) { Add16(OffGiftValue12, amount); }
void AddGiftValue14(int32_t amount) { Add32(OffGiftValue14, amount); }
void AddMaxHitPoints(int16_t amount) { Add16(OffMaxHitPoints, amount); }
void AddHitPoints(int16_t amount) { Add16(OffHitPoints, amount); }

void SetGiftFlag9(bool value) { Player.SetInt16(OffGiftFlag9, value ? 1 : 0); }
// A single byte, unlike flags 9 and 17; a 16-bit store would also change offset 164.
void SetGiftFlag11(bool value) { Player.SetByte(OffGiftFlag11, value ? 5 : 0); }
// The reverse of the other flags: true stores 0.
void SetGiftFlag13(bool value) { Player.SetByte(OffGiftFlag13, value ? 0 : 5); }
void SetGiftFlag17(bool value) { Player.SetInt16(OffGiftFlag17, value ? 5 : 0); }

void ApplyFatalGift() {
  SetHitPoints(0);
  Player.SetInt32(OffGiftValue14, 0);
  Player.SetByte(OffGiftFlag18, 5);
}
