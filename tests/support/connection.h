// A connected socket pair for tests of the socket links: the door's end and the
// caller's (a loopback TCP connection is tests/support/tcp_pair.h).
#pragma once

// A connected AF_UNIX stream socket pair; false when none could be made.
bool SocketPairConnection(int& door, int& caller);
