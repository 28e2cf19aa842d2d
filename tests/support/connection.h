// Connections for tests of the socket links: the door's end and the caller's end.
#pragma once

// A connected AF_UNIX stream socket pair; false when none could be made.
bool SocketPairConnection(int& door, int& caller);

// A loopback TCP connection (the door's end accepted from a listener); false when
// none could be made.
bool TcpConnection(int& door, int& caller);
