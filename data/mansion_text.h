// The mansion in a readable text form: one block per room or ghost record, for
// sysops to keep, edit and exchange mansions outside the editor. The form is UTF-8;
// the records hold CP437 bytes and the host's backtick colour codes as typed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

// Record slots a file needs for play (rooms 0..500, ghosts 0..1001), and the most
// that signed 16-bit record numbers can reach.
constexpr int32_t MinRoomSlots = 501;
constexpr int32_t MinGhostSlots = 1002;
constexpr int32_t MaxSlots = 32768;

// The records of MANSION.DAT and GHOST.DAT: every record that is not blank, by
// record number, and the number of record slots of each file.
struct MansionData {
  int32_t RoomSlots = MinRoomSlots;
  int32_t GhostSlots = MinGhostSlots;
  std::map<int, RoomRecord> Rooms;
  std::map<int, GhostRecord> Ghosts;
};

// A record that reads back as all zero bytes.
bool IsBlankRoom(const RoomRecord& room);
bool IsBlankGhost(const GhostRecord& ghost);

// The records of whole files (a partial tail is not a record; records past
// MaxSlots are not addressable and are left out).
MansionData DecodeMansionFiles(std::string_view roomBytes, std::string_view ghostBytes);

// The bytes of each file: its slots, at least the minimum, with the records in place.
std::string EncodeRoomFile(const MansionData& data);
std::string EncodeGhostFile(const MansionData& data);

// The text form of the records.
std::string FormatMansionText(const MansionData& data);

// Where and why a text was refused; Line counts from 1.
struct MansionTextError {
  int Line = 0;
  std::string Message;
};

// Reads and validates a text form. On the first bad value gives false with the
// error, leaving data as it was.
bool ParseMansionText(std::string_view text, MansionData& data, MansionTextError& error);

// By room number (the file's slots): whether room 1 or a chain of exits from it
// leads there.
std::vector<bool> ReachableRooms(const MansionData& data);

// Play draws ghosts 1..kLastDrawnGhost and ghost rooms 1..kLastDrawnRoom.
constexpr int kLastDrawnGhost = 1000;
constexpr int kLastDrawnRoom = 499;

// Named rooms that no chain of exits from room 1 leads to.
std::vector<int> UnreachableRooms(const MansionData& data);

// What would keep play from working well: unreachable named rooms, no room or
// ghost that a visit can draw, an unnamed entrance. Empty when all is well.
std::vector<std::string> MansionWarnings(const MansionData& data);
