// The session's one wait: in poll for a key from the caller or the local keyboard,
// or for room on the caller's line, watching the termination signals, hang-ups,
// the carrier, the limits and the ESC deadlines. It reports what ended it; the
// callers take the endings.
#pragma once

#include <cstdint>

#include "door/session/keys.h"
#include "door/session/limits.h"

// What a wait ended with.
enum class WaitEnd : uint8_t {
  Key,          // a key is given (a key wait)
  Room,         // the line may take more of the waiting output (a wait for room)
  Signalled,    // a termination signal
  CallerGone,   // the line hung up or its carrier dropped
  LinkFailed,   // a device error on the caller's line (error set)
  PollFailed,   // the wait itself failed (error set)
  TimeLimit,    // the time limit has passed (with limits)
  Inactivity,   // the inactivity limit has passed (with limits)
  KickedOff,    // the sysop's key threw the caller out (with limits)
  OutputStuck,  // the line took nothing until its deadline, or the time ran out (without limits)
  NoInput,      // nothing can ever deliver a key
};

// A key and where it came from.
struct WaitedKey {
  KeyEvent Event;
  bool FromLocal = false;
};

// Waits for one key: those typed while output waited come first, then the
// caller's (when RemoteInput) and the local keyboard's, a lone ESC given once its
// wait for the rest of a sequence runs out. With limits, the time and inactivity
// limits end the wait.
WaitEnd WaitForKey(bool limits, WaitedKey& key, int& error);

// Waits until the caller's line may take more of the waiting output, or until
// stuck (when output counts as stuck for good). Meanwhile it reads the caller's
// keys and the local keyboard and keeps the keys, in order, for the next key waits
// (with limits the sysop's keys act at once).
WaitEnd WaitForRoom(bool limits, Deadline stuck, int& error);
