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
  // A link that does not own its descriptors has them as standard input and output.
  SocketLink(int inFd, int outFd, bool ownsFds, bool telnet)
      : FdLink(inFd, outFd, ownsFds), Telnet(telnet) {
    // The offers that take a bare telnet client out of line mode; they go ahead of
    // the first bytes sent.
    if (Telnet) Filter.Options().Offer(Commands);
  }

  LinkStatus Read(std::string& out, int& error) override {
    if (!Telnet) return FdLink::Read(out, error);
    std::string raw;
    const LinkStatus status = FdLink::Read(raw, error);
    Filter.Filter(raw, out, Commands);
    // Answered at once where nothing of ours is half sent; else they go ahead of the
    // next bytes written.
    if (Commands.empty() || status != LinkStatus::Ok || Midway || !Unfinished.empty()) return status;
    size_t written = 0;
    const LinkStatus sent = FdLink::WriteSome(Commands, written, error);
    Unfinished = Commands.substr(written);
    Commands.clear();
    return sent == LinkStatus::Idle ? LinkStatus::Ok : sent;
  }

  void Encode(std::string_view bytes, std::string& out) override {
    if (!Telnet) {
      out.append(bytes);
      return;
    }
    // Our commands as they are, between two data bytes; data with 0xFF doubled.
    out += Commands;
    Commands.clear();
    TelnetEscape(bytes, out);
  }

  LinkStatus WriteSome(std::string_view bytes, size_t& written, int& error) override {
    written = 0;
    // The rest of an answer that went out in part comes before anything else.
    if (!Unfinished.empty()) {
      size_t sent = 0;
      const LinkStatus status = FdLink::WriteSome(Unfinished, sent, error);
      Unfinished.erase(0, sent);
      if (!Unfinished.empty() || status != LinkStatus::Ok) return status;
    }
    const LinkStatus status = FdLink::WriteSome(bytes, written, error);
    Midway = written < bytes.size();
    return status;
  }

  bool UsesStdio() const override { return !OwnsFds; }

 private:
  bool Telnet;
  TelnetFilter Filter;
  std::string Commands;    // telnet commands of ours, sent with the next bytes encoded
  std::string Unfinished;  // the part of an answer the line has not taken yet
  bool Midway = false;     // the last write left encoded bytes for the next one
};

}  // namespace

std::unique_ptr<Link> OpenSocketLink(int fd, bool telnet, int& error) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    error = fd < 0 ? EBADF : errno;
    return nullptr;
  }
  // Not inherited further by anything the door might start.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return std::make_unique<SocketLink>(fd, fd, true, telnet);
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
  return std::make_unique<SocketLink>(STDIN_FILENO, STDOUT_FILENO, false, telnet);
}
