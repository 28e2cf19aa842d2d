/*
 * Hands out both ends of a close-on-exec socketpair, leaving the outputs untouched on failure.
 */
#include "tests/support/connection.h"

#include <sys/socket.h>

bool SocketPairConnection(int& door, int& caller) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  door = sv[0];
  caller = sv[1];
  return true;
}
