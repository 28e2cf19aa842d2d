// The mansion's own fixed-record files: rooms in MANSION.DAT, ghosts in GHOST.DAT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr size_t RoomRecordSize = 539;
constexpr size_t GhostRecordSize = 44;
constexpr int RoomNameCapacity = 40;
constexpr int DescriptionCapacity = 80;
constexpr int GhostNameCapacity = 40;

extern const char* const RoomFileName;   // "MANSION.DAT"
extern const char* const GhostFileName;  // "GHOST.DAT"

// The six exits of a room, in the order of the record and of the keys N S E W U D.
enum Direction : int { North = 0, South, East, West, Up, Down };

struct RoomRecord {
  std::string Name;                          // at most 40 characters
  std::array<std::string, 6> Description;    // at most 80 characters each
  std::array<int16_t, 6> Exit{};             // > 0 leads to that record
};

struct GhostRecord {
  std::string Name;  // at most 40 characters
  uint8_t Gift = 0;
  int16_t Times = 0;
};

// Codecs. A length byte above the field's capacity reads as the capacity.
void DecodeRoom(const uint8_t* bytes, RoomRecord& room);
void EncodeRoom(const RoomRecord& room, uint8_t* bytes);
void DecodeGhost(const uint8_t* bytes, GhostRecord& ghost);
void EncodeGhost(const GhostRecord& ghost, uint8_t* bytes);

// The four run-wide buffers. RoomBuffer and GhostBuffer are obtained on the heap
// by their users (the visit once, each editor on entry).
extern std::unique_ptr<RoomRecord> RoomBuffer;
extern std::unique_ptr<GhostRecord> GhostBuffer;
extern RoomRecord TargetRoom;
extern GhostRecord TargetGhost;

// Whole records in the file; 1 when it does not exist.
uint16_t RoomCount();
uint16_t GhostCount();

// For each whole record of the file, in order, whether its Name is not empty: read
// in one open, one pass and one close (the set-up's draws look here rather than
// loading every record they pass over). Fails as LoadRoom and LoadGhost fail on the
// file, a missing one included.
std::vector<bool> NamedRooms();
std::vector<bool> NamedGhosts();

// One open, one transfer, one close each; failures end with a run-time error.
void LoadRoom(int16_t n);
void SaveRoom(int16_t n);
void LoadTargetRoom(int16_t n);
void LoadGhost(int16_t n);
void SaveGhost(int16_t n);
void LoadTargetGhost(int16_t n);
// LoadRoom and LoadGhost from the file opened for writing, as a save opens it: a file
// the editor cannot write stops it at its first record, before anything is drawn.
void LoadRoomForEditing(int16_t n);
void LoadGhostForEditing(int16_t n);

// New files of blank records: rooms 1 to 500, ghosts 1 to 1001.
void CreateRoomFile();
void CreateGhostFile();
