// The weapon name of a player record, whatever its length byte claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/player_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Player is global, so a short input would otherwise leave bytes of the previous one behind it.
  Player.Bytes.fill(0);
  std::memcpy(Player.Bytes.data(), data, std::min(size, PlayerRecordSize));
  const std::string name = WeaponName();
  // The name must end within the record, whatever the length byte says; the 1 is that byte itself.
  if (name.size() > PlayerRecordSize - OffWeaponName - 1) __builtin_trap();
  if (name.size() > Player.Bytes[OffWeaponName]) __builtin_trap();
  if (name.compare(0, name.size(), reinterpret_cast<const char*>(&Player.Bytes[OffWeaponName + 1]),
                   name.size()) != 0)
    __builtin_trap();
  return 0;
}
