/*
 * Converts rooms and ghosts between structs and fixed-size byte records, and moves the records to
 * and from two data files. A load reads one record into a local array and decodes it into the
 * shared heap buffer or the Target global; a save encodes the heap buffer and writes it under the
 * given number. Each load overwrites its buffer, so edits must be saved before another record is
 * loaded into it. Records are numbered from 0: record n starts at n times the record size.
 */
#include "data/records.h"

#include <cstring>
#include <utility>

#include "door/door.h"

const char* const RoomFileName = "MANSION.DAT";
const char* const GhostFileName = "GHOST.DAT";

std::unique_ptr<RoomRecord> RoomBuffer;
std::unique_ptr<GhostRecord> GhostBuffer;
RoomRecord TargetRoom;
GhostRecord TargetGhost;

namespace {

// The name takes 41 bytes and the six descriptions 81 each, so the exits start at 41 + 6 * 81 =
// 527 and their 12 bytes fill the record to 539.
constexpr size_t kRoomExitsAt = 527;
constexpr size_t kGhostGiftAt = 41;
constexpr size_t kGhostTimesAt = 42;
constexpr int16_t kLastNewRoom = 500;
constexpr int16_t kLastNewGhost = 1001;

// A string field of capacity cap at bytes: the length byte, then cap positions.
// A length byte above the capacity is taken as the capacity, so nothing is read
// from the field behind.
std::string DecodeString(const uint8_t* bytes, int cap) {
  size_t length = bytes[0] > cap ? size_t(cap) : size_t(bytes[0]);
  return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

// Writes at most cap characters and zero bytes behind them.
void EncodeString(const std::string& text, int cap, uint8_t* bytes) {
  // For a capacity of 40, a text of 45 characters is cut to 40, and the memset has nothing left to
  // clear.
  size_t length = text.size() > size_t(cap) ? size_t(cap) : text.size();
  bytes[0] = uint8_t(length);
  std::memcpy(bytes + 1, text.data(), length);
  std::memset(bytes + 1 + length, 0, size_t(cap) - length);
}

int16_t DecodeInt16(const uint8_t* bytes) {
  // Low byte first: 0x2C, 0x01 gives 300, and 0xFF, 0xFF gives -1 through the cast to signed.
  return int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
}

void EncodeInt16(int16_t value, uint8_t* bytes) {
  bytes[0] = uint8_t(uint16_t(value) & 0xFF);
  bytes[1] = uint8_t(uint16_t(value) >> 8);
}

uint16_t WholeRecords(const char* name, size_t size) {
  if (!FileExists(name)) return 1;
  // The division drops a partial tail, so 1717 bytes of 539-byte records count as 3; the mask
  // wraps 65537 records to 1.
  return uint16_t((FileSize(name) / size) & 0xFFFF);
}

void ReadRoom(int16_t n, RoomRecord& room, RecordRead mode = RecordRead::Only) {
  uint8_t bytes[RoomRecordSize];
  ReadRecord(RoomFileName, n, RoomRecordSize, bytes, mode);
  DecodeRoom(bytes, room);
}

void ReadGhost(int16_t n, GhostRecord& ghost, RecordRead mode = RecordRead::Only) {
  uint8_t bytes[GhostRecordSize];
  ReadRecord(GhostFileName, n, GhostRecordSize, bytes, mode);
  DecodeGhost(bytes, ghost);
}

// A record's Name is empty exactly when its length byte is 0 (a longer length is
// read as the capacity).
std::vector<bool> NamedRecords(const char* name, size_t size) {
  struct Names final : RecordSink {
    std::vector<bool> Named;
    void Record(const uint8_t* bytes) override { Named.push_back(bytes[0] != 0); }
  } names;
  ScanRecords(name, size, names);
  // A member is not moved implicitly on return; without the move the vector would be copied.
  return std::move(names.Named);
}

// The heap buffers belong to their users; one that was never obtained is made
// here rather than dereferenced.
RoomRecord& RoomBufferRef() {
  // Saving when no buffer was obtained therefore writes a blank record, all zero bytes once
  // encoded.
  if (!RoomBuffer) RoomBuffer = std::make_unique<RoomRecord>();
  return *RoomBuffer;
}

GhostRecord& GhostBufferRef() {
  if (!GhostBuffer) GhostBuffer = std::make_unique<GhostRecord>();
  return *GhostBuffer;
}

}  // namespace

void DecodeRoom(const uint8_t* bytes, RoomRecord& room) {
  room.Name = DecodeString(bytes, RoomNameCapacity);
  // The stride of 81 is a length byte and 80 characters: the last line, i = 5, starts at 41 + 405
  // = 446.
  for (size_t i = 0; i < room.Description.size(); ++i)
    room.Description[i] = DecodeString(bytes + 41 + 81 * i, DescriptionCapacity);
  for (size_t i = 0; i < room.Exit.size(); ++i) room.Exit[i] = DecodeInt16(bytes + kRoomExitsAt + 2 * i);
}

void EncodeRoom(const RoomRecord& room, uint8_t* bytes) {
  EncodeString(room.Name, RoomNameCapacity, bytes);
  for (size_t i = 0; i < room.Description.size(); ++i)
    EncodeString(room.Description[i], DescriptionCapacity, bytes + 41 + 81 * i);
  for (size_t i = 0; i < room.Exit.size(); ++i) EncodeInt16(room.Exit[i], bytes + kRoomExitsAt + 2 * i);
}

void DecodeGhost(const uint8_t* bytes, GhostRecord& ghost) {
  ghost.Name = DecodeString(bytes, GhostNameCapacity);
  ghost.Gift = bytes[kGhostGiftAt];
  ghost.Times = DecodeInt16(bytes + kGhostTimesAt);
}

void EncodeGhost(const GhostRecord& ghost, uint8_t* bytes) {
  EncodeString(ghost.Name, GhostNameCapacity, bytes);
  bytes[kGhostGiftAt] = ghost.Gift;
  EncodeInt16(ghost.Times, bytes + kGhostTimesAt);
}

uint16_t RoomCount() { return WholeRecords(RoomFileName, RoomRecordSize); }
uint16_t GhostCount() { return WholeRecords(GhostFileName, GhostRecordSize); }

std::vector<bool> NamedRooms() { return NamedRecords(RoomFileName, RoomRecordSize); }
std::vector<bool> NamedGhosts() { return NamedRecords(GhostFileName, GhostRecordSize); }

void LoadRoom(int16_t n) { ReadRoom(n, RoomBufferRef()); }
void LoadRoomForEditing(int16_t n) { ReadRoom(n, RoomBufferRef(), RecordRead::ForUpdate); }
void LoadTargetRoom(int16_t n) { ReadRoom(n, TargetRoom); }

void SaveRoom(int16_t n) {
  uint8_t bytes[RoomRecordSize];
  // The encoder sets all 539 bytes, padding included, so nothing undefined from the array reaches
  // the file.
  EncodeRoom(RoomBufferRef(), bytes);
  WriteRecord(RoomFileName, n, RoomRecordSize, bytes);
}

void LoadGhost(int16_t n) { ReadGhost(n, GhostBufferRef()); }
void LoadGhostForEditing(int16_t n) { ReadGhost(n, GhostBufferRef(), RecordRead::ForUpdate); }
void LoadTargetGhost(int16_t n) { ReadGhost(n, TargetGhost); }

void SaveGhost(int16_t n) {
  uint8_t bytes[GhostRecordSize];
  EncodeGhost(GhostBufferRef(), bytes);
  WriteRecord(GhostFileName, n, GhostRecordSize, bytes);
}

void CreateRoomFile() {
  // Blanking the global drops whatever target room was loaded before.
  TargetRoom = RoomRecord{};
  uint8_t bytes[RoomRecordSize];
  EncodeRoom(TargetRoom, bytes);
  // The file has to exist before the loop, as writing a record to a missing file ends the run.
  CreateEmptyFile(RoomFileName);
  // Writing starts at 1, yet the file gets 501 records: record 0 appears as zero bytes when record
  // 1 is written behind it.
  for (int16_t n = 1; n <= kLastNewRoom; ++n) WriteRecord(RoomFileName, n, RoomRecordSize, bytes);
}

void CreateGhostFile() {
  TargetGhost = GhostRecord{};
  uint8_t bytes[GhostRecordSize];
  EncodeGhost(TargetGhost, bytes);
  CreateEmptyFile(GhostFileName);
  for (int16_t n = 1; n <= kLastNewGhost; ++n) WriteRecord(GhostFileName, n, GhostRecordSize, bytes);
}
