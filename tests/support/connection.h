// A connected socket pair for tests of the socket links: the door's end and the
// caller's (a loopback TCP connection is tests/support/tcp_pair.h).
#pragma once

#include <string>

// What a socket link with telnet sends first: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
inline const std::string kTelnetOffers = "\xff\xfb\x01\xff\xfb\x03";

// A connected AF_UNIX stream socket pair; false when none could be made.
bool SocketPairConnection(int& door, int& caller);
