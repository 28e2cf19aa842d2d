// The room and ghost codecs on arbitrary record bytes: decoding reads only the
// record, and a decoded record encodes to bytes that decode to it again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "data/records.h"

namespace {

// A heap copy of exactly one record, so a read past its end is caught.
std::unique_ptr<uint8_t[]> Record(const uint8_t* data, size_t size, size_t recordSize) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[recordSize]());
  std::memcpy(bytes.get(), data, std::min(size, recordSize));
  return bytes;
}

bool SameRoom(const RoomRecord& a, const RoomRecord& b) {
  return a.Name == b.Name && a.Description == b.Description && a.Exit == b.Exit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto roomBytes = Record(data, size, RoomRecordSize);
  RoomRecord room;
  DecodeRoom(roomBytes.get(), room);
  if (room.Name.size() > size_t(RoomNameCapacity)) __builtin_trap();
  for (const auto& line : room.Description)
    if (line.size() > size_t(DescriptionCapacity)) __builtin_trap();
  auto encoded = std::make_unique<uint8_t[]>(RoomRecordSize);
  EncodeRoom(room, encoded.get());
  RoomRecord again;
  DecodeRoom(encoded.get(), again);
  if (!SameRoom(room, again)) __builtin_trap();
  auto reencoded = std::make_unique<uint8_t[]>(RoomRecordSize);
  EncodeRoom(again, reencoded.get());
  if (std::memcmp(encoded.get(), reencoded.get(), RoomRecordSize) != 0) __builtin_trap();

  const auto ghostBytes = Record(data, size, GhostRecordSize);
  GhostRecord ghost;
  DecodeGhost(ghostBytes.get(), ghost);
  if (ghost.Name.size() > size_t(GhostNameCapacity)) __builtin_trap();
  auto ghostEncoded = std::make_unique<uint8_t[]>(GhostRecordSize);
  EncodeGhost(ghost, ghostEncoded.get());
  GhostRecord ghostAgain;
  DecodeGhost(ghostEncoded.get(), ghostAgain);
  if (ghostAgain.Name != ghost.Name || ghostAgain.Gift != ghost.Gift || ghostAgain.Times != ghost.Times)
    __builtin_trap();
  return 0;
}
