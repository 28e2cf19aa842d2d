// The limits of a visit: the time limit and the inactivity limit as deadlines on
// the monotonic clock, and the sysop's keys that change them or end the visit.
#pragma once

#include <cstdint>
#include <optional>

// A moment on the monotonic clock (milliseconds) by which something is due; none
// when nothing is. Any value, negative ones too, is a real moment.
using Deadline = std::optional<int64_t>;

// The earlier of two deadlines (none counting as never).
Deadline Nearest(Deadline a, Deadline b);

// Starts the time limit and the inactivity limit now (DoorConnect).
void StartLimits();

// The limits apply: the door is active and connected.
bool Limited();

// When the time limit runs out; none when no limit applies (inactive, not
// connected). Reads MinutesLeft each time.
Deadline TimeLimitDeadline();

// When the inactivity limit runs out; none when it does not apply (local, inactive).
Deadline InactivityDeadline();

// A key from the caller or the local keyboard restarts the inactivity limit.
void NoteKeyPressed();

// What a sysop's key on the local keyboard did.
enum class SysopKeyTaken : uint8_t {
  No,       // not one of the sysop's keys: it goes to the program
  Taken,    // acted on (a minute added or taken away) or kept from the program
  KickOff,  // the sysop throws the caller out: the visit ends
};

// The sysop's function keys while the limits apply (F7 and F8 a minute more or
// less, F10 the caller out; the others taken and ignored).
SysopKeyTaken TakeSysopKey(uint8_t scan);
