// The caller on a TCP socket, inherited by handle or given as standard input and
// output, with the telnet layer unless turned off.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/links/link.h"
#include "door/links/telnet.h"

namespace {

class SocketLink : public FdLink {
 public:
  SocketLink(int inFd, int outFd, bool ownsFds, bool telnet, bool stdio)
      : FdLink(inFd, outFd, ownsFds), Telnet(telnet), Stdio(stdio) {}

  // The offers that take a bare telnet client out of line mode. A failure is found
  // by the first read or write that follows.
  void Start() {
    if (!Telnet) return;
    std::string offers;
    Filter.Options().Offer(offers);
    int error = 0;
    FdLink::Write(offers, error);
  }

  LinkStatus Read(std::string& out, int& error) override {
    if (!Telnet) return FdLink::Read(out, error);
    std::string raw;
    const LinkStatus status = FdLink::Read(raw, error);
    std::string replies;
    Filter.Filter(raw, out, replies);
    if (replies.empty() || status != LinkStatus::Ok) return status;
    // Answers are telnet commands: sent as they are, not escaped as data.
    return FdLink::Write(replies, error);
  }

  LinkStatus Write(std::string_view bytes, int& error) override {
    if (!Telnet) return FdLink::Write(bytes, error);
    Escaped.clear();
    TelnetEscape(bytes, Escaped);
    return FdLink::Write(Escaped, error);
  }

  bool UsesStdio() const override { return Stdio; }

 private:
  bool Telnet;
  bool Stdio;
  TelnetFilter Filter;
  std::string Escaped;
};

}  // namespace

std::unique_ptr<Link> OpenSocketLink(int fd, bool telnet, int& error) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    error = fd < 0 ? EBADF : errno;
    return nullptr;
  }
  // Not inherited further by anything the door might start.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto link = std::make_unique<SocketLink>(fd, fd, true, telnet, false);
  link->Start();
  return link;
}

bool IsTcpSocket(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage address{};
  length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

std::unique_ptr<Link> OpenStdioSocketLink(bool telnet) {
  auto link = std::make_unique<SocketLink>(STDIN_FILENO, STDOUT_FILENO, false, telnet, true);
  link->Start();
  return link;
}
