// A loopback TCP connection for the link tests: the door's end and the caller's.
#pragma once

// Connects a caller to a door over loopback TCP; false when it could not be made.
// A callerReceiveBuffer above 0 is set on the caller's socket before it connects,
// so the window it offers stays small (a caller who stops reading then stops the
// door's writes after a few KiB rather than megabytes).
bool LoopbackTcpPair(int& door, int& caller, int callerReceiveBuffer = 0);
