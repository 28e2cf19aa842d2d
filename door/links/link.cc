// Reading and writing a descriptor link, and the fake link.
#include "door/links/link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "door/links/signals.h"

LinkStatus FdLink::FailureStatus(int err) const {
  switch (err) {
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case EIO:  // a terminal after its hang-up
    case ENXIO:
    case EBADF:
      return LinkStatus::Gone;
    default:
      return IsSerial() ? LinkStatus::Failed : LinkStatus::Gone;
  }
}

bool LinkLooksGone(Link& link) {
  if (link.WatchesCarrier() && !link.CarrierDetect()) return true;
  if (link.InputFd() < 0) return false;
  pollfd fd{link.InputFd(), POLLIN | POLLRDHUP, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  return (fd.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

namespace {

// Sets O_NONBLOCK and gives the flags as they were (-1 when they cannot be read).
int MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

void RestoreFlags(int fd, int flags) {
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
}

}  // namespace

FdLink::FdLink(int inFd, int outFd, bool ownsFds) : InFd(inFd), OutFd(outFd), OwnsFds(ownsFds) {
  // No read or write may block: the kit's one wait watches the limits and the
  // signals. Standard input/output and an inherited socket are shared with the
  // host, so their flags go back as they were.
  InFlags = MakeNonBlocking(InFd);
  OutFlags = OutFd == InFd ? -1 : MakeNonBlocking(OutFd);
}

LinkStatus FdLink::Read(std::string& out, int& error) {
  if (Closed) return LinkStatus::Gone;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(InFd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      return LinkStatus::Ok;
    }
    if (n == 0) return LinkStatus::Gone;
    if (errno == EINTR) {
      if (TerminationSignalled()) return LinkStatus::Gone;
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return LinkStatus::Idle;
    error = errno;
    return FailureStatus(errno);
  }
}

LinkStatus FdLink::WriteSome(std::string_view bytes, size_t& written, int& error) {
  written = 0;
  if (Closed) return LinkStatus::Gone;
  while (written < bytes.size()) {
    const ssize_t n = write(OutFd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += size_t(n);
      // A short write took all the room there was: the next would find none.
      if (written < bytes.size()) break;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (TerminationSignalled()) return LinkStatus::Gone;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the line is full
    if (n == 0) return LinkStatus::Gone;
    error = errno;
    return FailureStatus(errno);
  }
  return written > 0 || bytes.empty() ? LinkStatus::Ok : LinkStatus::Idle;
}

bool FdLink::SharesFile(int fd) const {
  if (Closed && OwnsFds) return false;  // the numbers may name other files by now
  return SameFile(fd, InFd) || (OutFd != InFd && SameFile(fd, OutFd));
}

void FdLink::Close() {
  if (Closed) return;
  Closed = true;
  RestoreTerminal(OutMode);
  RestoreTerminal(InMode);
  RestoreFlags(OutFd, OutFlags);
  RestoreFlags(InFd, InFlags);
  if (OwnsFds) {
    close(InFd);
    if (OutFd != InFd) close(OutFd);
  }
}

LinkStatus FakeLink::Read(std::string& out, int& error) {
  if (HungUp) return LinkStatus::Gone;
  if (ReadError != 0) {
    error = ReadError;
    return LinkStatus::Failed;
  }
  if (Input.empty()) return LinkStatus::Idle;
  out += Input;
  Input.clear();
  return LinkStatus::Ok;
}

LinkStatus FakeLink::WriteSome(std::string_view bytes, size_t& written, int& error) {
  written = 0;
  if (HungUp) return LinkStatus::Gone;
  if (WriteError != 0) {
    error = WriteError;
    return LinkStatus::Failed;
  }
  ++WriteCalls;
  Sent.append(bytes);
  written = bytes.size();
  return LinkStatus::Ok;
}
