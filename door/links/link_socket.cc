// The caller on an inherited TCP socket, with the telnet layer unless turned off.
#include <fcntl.h>

#include <cerrno>

#include "door/links/link.h"
#include "door/links/telnet.h"

namespace {

class SocketLink : public FdLink {
 public:
  SocketLink(int fd, bool telnet) : FdLink(fd, fd, true), Telnet(telnet) {}

  LinkStatus Read(std::string& out, int& error) override {
    if (!Telnet) return FdLink::Read(out, error);
    std::string raw;
    const LinkStatus status = FdLink::Read(raw, error);
    Filter.Filter(raw, out);
    return status;
  }

  void Encode(std::string_view bytes, std::string& out) override {
    if (Telnet) {
      TelnetEscape(bytes, out);
    } else {
      out.append(bytes);
    }
  }

 private:
  bool Telnet;
  TelnetFilter Filter;
};

}  // namespace

std::unique_ptr<Link> OpenSocketLink(int fd, bool telnet, int& error) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    error = fd < 0 ? EBADF : errno;
    return nullptr;
  }
  // Not inherited further by anything the door might start.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return std::make_unique<SocketLink>(fd, telnet);
}
