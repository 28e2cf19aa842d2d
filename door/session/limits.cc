// The time and inactivity limits and the sysop's keys.
#include "door/session/limits.h"

#include "door/base/helpers.h"
#include "door/session/caller.h"
#include "door/session/connection.h"
#include "door/session/keys.h"

namespace {

// Both are MonotonicMs times. StartLimits sets them to the same moment; after that only LastKey
// moves, with each noted key.
int64_t TimeLimitStart = 0;
int64_t LastKey = 0;

// Changing MinutesLeft is enough to move the time limit, since TimeLimitDeadline computes it anew
// on each call.
void AddMinute() { MinutesLeft = SatAdd32(MinutesLeft, 1); }
void TakeMinute() { MinutesLeft = SatAdd32(MinutesLeft, -1); }
void NoAction() {}  // the status line and chat of other kits: not kept here

struct SysopKey {
  uint8_t Scan;
  void (*Action)();
  SysopKeyTaken Result;
};

// F10 needs no action here: its KickOff result makes DoorReadKey end the visit.
const SysopKey kSysopKeys[] = {
    {ScanF1, NoAction, SysopKeyTaken::Taken},   {ScanF2, NoAction, SysopKeyTaken::Taken},
    {ScanF3, NoAction, SysopKeyTaken::Taken},   {ScanF4, NoAction, SysopKeyTaken::Taken},
    {ScanF5, NoAction, SysopKeyTaken::Taken},   {ScanF6, NoAction, SysopKeyTaken::Taken},
    {ScanF7, AddMinute, SysopKeyTaken::Taken},  {ScanF8, TakeMinute, SysopKeyTaken::Taken},
    {ScanF9, NoAction, SysopKeyTaken::Taken},   {ScanF10, NoAction, SysopKeyTaken::KickOff},
};

}  // namespace

Deadline Nearest(Deadline a, Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? a : b;
}

void StartLimits() {
  TimeLimitStart = MonotonicMs();
  LastKey = TimeLimitStart;
}

bool Limited() { return DoorIsActive() && DoorConnected(); }

Deadline TimeLimitDeadline() {
  if (!Limited()) return std::nullopt;
  // Widened before multiplying: 40000 minutes are 2,400,000,000 ms, more than 32 bits hold signed.
  // Zero or negative minutes give a deadline already reached.
  return TimeLimitStart + int64_t(MinutesLeft) * 60000;
}

Deadline InactivityDeadline() {
  if (!Limited() || DoorIsLocal() || !CallerLink()) return std::nullopt;
  return LastKey + int64_t(InactivitySeconds) * 1000;
}

// DoorReadKey skips this for keys the sysop's table takes, so F7 or F8 doesn't extend the
// inactivity limit.
void NoteKeyPressed() { LastKey = MonotonicMs(); }

SysopKeyTaken TakeSysopKey(uint8_t scan) {
  for (const SysopKey& k : kSysopKeys) {
    if (k.Scan == scan) {
      k.Action();
      return k.Result;
    }
  }
  return SysopKeyTaken::No;
}
