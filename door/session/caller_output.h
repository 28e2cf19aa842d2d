// The caller's output: the buffer of bytes as they go on the line, sending it and
// flushing it through the session's wait. It reports how sending went and never
// ends the run itself; the endings are taken by its callers.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "door/session/limits.h"

class Link;

// How sending the buffered output went. With limits, a wait for room may also end
// at a limit or at the sysop's key, whose endings the caller takes.
enum class FlushResult : uint8_t { Ok, Gone, Failed, TimeLimit, Inactivity, KickedOff };

// Puts a link in place of the real ones (tests), as DoorConnect does; nothing
// buffered for a caller before it is kept.
void UseCallerLink(std::unique_ptr<Link> link);

// Buffers bytes for the caller (nothing in a local run or once the caller is gone)
// and sends them when enough are waiting: the result of that flush, Ok when none.
FlushResult RemoteSend(std::string_view bytes);

// Sends the caller's buffered bytes in one write where possible. When the line
// does not take them all, waits for room (WaitForRoom, with the limits while the
// door is active and the link not closing); during an ending, drops what the line
// does not take now.
FlushResult FlushRemote(int& error);

// The caller is gone: what waits for the line is given up, and nothing more is
// read from or written to it.
void MarkCallerGone();

// What is waiting for the caller is given up.
void DropRemoteOutput();
