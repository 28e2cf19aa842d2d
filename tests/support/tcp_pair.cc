/*
 * Makes both ends of one TCP connection in a single thread: a temporary listener on loopback, a
 * connect to it, an accept, then the listener is closed.
 */
#include "tests/support/tcp_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool LoopbackTcpPair(int& door, int& caller, int callerReceiveBuffer) {
  door = caller = -1;
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left 0, so bind takes a free one; getsockname writes it back into address, which
  // the connect below uses.
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 1) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (server >= 0) close(server);
    return false;
  }
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (caller >= 0 && callerReceiveBuffer > 0)
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &callerReceiveBuffer, sizeof callerReceiveBuffer);
  // The listen backlog completes this connection, so it returns before accept4 has run.
  if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (caller >= 0) close(caller);
    caller = -1;
    close(server);
    return false;
  }
  door = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  close(server);
  return door >= 0;
}
