// The kit's state of the caller's connection, shared by the connection, the
// local console and the input loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/screen/io.h"
#include "door/session/caller.h"
#include "door/session/keys.h"

class Link;

// The caller's link; null in a local run, before DoorConnect and after LinkShutdown.
Link* CallerLink();

// Puts a link in place of the real ones (tests), as DoorConnect would.
void UseCallerLink(std::unique_ptr<Link> link);

// The caller is (or, before DoorConnect, will be) on standard input/output.
bool CallerOnStdio();

// DoorConnect has run.
bool DoorConnected();

// The caller is gone: nothing more is read from or written to the link.
bool CallerGone();
void MarkCallerGone();

// The decoder of the caller's bytes.
KeyDecoder& RemoteKeyDecoder();

// How sending the buffered output went.
enum class FlushResult : uint8_t { Ok, Gone, Failed };

// Sends the caller's buffered bytes in one write where possible. When the line
// does not take them all, waits for room in the kit's wait (see
// WaitForOutputSpace); during an ending, drops what the line does not take now.
FlushResult FlushRemote(int& error);

// Writes as much of the caller's buffered bytes as the line takes now, never waiting.
FlushResult SendRemoteNow(int& error);

// Bytes wait for the caller's line to take them.
bool RemoteOutputPending();

// Waits until the caller's line has taken every buffered byte, in one poll that
// also reads the caller's keys and the local keyboard (kept, in order, for the next
// key waits; the sysop's keys act at once) and watches the termination signals and
// the output timeout and, with limits, the time and inactivity limits, whose
// endings it takes. Gives Gone once the caller is found gone (a signal, a hang-up,
// the output timeout), Failed for a serial device error.
FlushResult WaitForOutputSpace(bool limits, int& error);

// A moment on the monotonic clock (milliseconds) by which something is due; none
// when nothing is. Any value, negative ones too, is a real moment.
using Deadline = std::optional<int64_t>;

// When the time limit runs out; none when no limit applies (inactive, not
// connected). Reads MinutesLeft each time.
Deadline TimeLimitDeadline();

// When the inactivity limit runs out; none when it does not apply (local, inactive).
Deadline InactivityDeadline();

// When waiting output counts as stuck for good (the output timeout after the line
// last took a byte); none when nothing waits.
Deadline OutputStuckDeadline();

// A key from the caller or the local keyboard restarts the inactivity limit.
void NoteKeyPressed();

// Shows message on the local screen between two empty lines in white on black,
// logs it, waits and ends with error level 0 through the exit chain. A detail (what
// failed, with the system's reason) also goes to standard error and into the log
// line; logged false leaves the door log alone.
[[noreturn]] void ForcedEnding(const std::string& message, int seconds,
                               const std::string& detail = std::string(), bool logged = true);

// A forced ending is under way: flushing takes no second one.
bool EndingInProgress();

// The ending texts.
extern const char* const kCarrierDroppedText;  // found before a write or key wait
extern const char* const kAbortedPortText;     // lost while waiting for a key

// Buffers bytes for the caller. Does nothing in a local run or once the caller is gone.
void RemoteSend(std::string_view bytes);

// Before each plain character written while the door is active: the time limit and,
// for a remote caller, the carrier. May take a forced ending. The clock is read at
// the first check after a flush of the output, so once per text written.
void DoorCheckLimits();

// The markup output has handed on what it gathered: the next limit check reads
// the clock afresh.
void DoorOutputFlushed();

// True when standard error may reach the caller, who must not see kit errors.
bool StderrIsCaller();

// The kit's part of the exit chain: flushes, restores every terminal it changed and
// closes the link.
void LinkShutdown();

// The markup output's ports onto this session: the caller, the process's terminal,
// the run's mode, the limits and the key reader.
OutputPorts RealOutputPorts();
