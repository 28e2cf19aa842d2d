// The kit's forced endings (a message on the local screen, a door-log line, a
// wait, exit level 0), the limit checks of writing that take them, and the
// session's part of the exit chain.
#pragma once

#include <string>

#include "door/session/caller_output.h"
#include "door/session/wait.h"

// The ending texts.
extern const char* const kCarrierDroppedText;  // found before a write or key wait
extern const char* const kAbortedPortText;     // lost while waiting for a key

// Shows message on the local screen between two empty lines in white on black,
// logs it, waits and ends with error level 0 through the exit chain. A detail (what
// failed, with the system's reason) also goes to standard error and into the log
// line; logged false leaves the door log alone.
[[noreturn]] void ForcedEnding(const std::string& message, int seconds,
                               const std::string& detail = std::string(), bool logged = true);

// The ending a send's result calls for while the door is active: the carrier's
// loss, a device error, a limit or the sysop's key; nothing for Ok or while the
// door is inactive, an ending is under way or the link is closing.
void TakeFlushEnding(FlushResult result);

// The ending of a key wait that gave no key (WaitEnd::Key is no ending).
[[noreturn]] void TakeKeyWaitEnding(WaitEnd end, int error);

// The ending of the sysop's key that throws the caller out.
[[noreturn]] void KickedOffEnding();

// The time limit and the carrier before a key wait: may take a forced ending.
void CheckLimitsBeforeWait();

// Before each plain character written while the door is active: the time limit and,
// for a remote caller, the carrier. May take a forced ending. The clock is read at
// the first check after a flush of the output, so once per text written.
void DoorCheckLimits();

// The markup output has handed on what it gathered: the next limit check reads
// the clock afresh.
void DoorOutputFlushed();

// The kit's part of the exit chain: flushes, restores every terminal it changed and
// closes the link.
void LinkShutdown();
