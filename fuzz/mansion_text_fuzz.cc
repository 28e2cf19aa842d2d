// The mansion's text form: a text that is accepted formats to one that reads back
// to the same records, and the checks run over what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/mansion_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MansionData parsed;
  MansionTextError error;
  if (!ParseMansionText(text, parsed, error)) {
    if (error.Line < 1 || error.Message.empty()) __builtin_trap();
    return 0;
  }
  MansionWarnings(parsed);

  const std::string formatted = FormatMansionText(parsed);
  MansionData again;
  MansionTextError againError;
  if (!ParseMansionText(formatted, again, againError)) __builtin_trap();
  if (FormatMansionText(again) != formatted) __builtin_trap();
  if (again.RoomSlots != parsed.RoomSlots || again.GhostSlots != parsed.GhostSlots) __builtin_trap();
  if (again.Rooms.size() != parsed.Rooms.size() || again.Ghosts.size() != parsed.Ghosts.size()) __builtin_trap();
  for (const auto& [n, room] : parsed.Rooms) {
    const RoomRecord& other = again.Rooms.at(n);
    if (other.Name != room.Name || other.Description != room.Description || other.Exit != room.Exit)
      __builtin_trap();
  }
  for (const auto& [n, ghost] : parsed.Ghosts) {
    const GhostRecord& other = again.Ghosts.at(n);
    if (other.Name != ghost.Name || other.Gift != ghost.Gift || other.Times != ghost.Times) __builtin_trap();
  }
  return 0;
}
