// Reading and writing a descriptor link, and the fake link.
#include "door/links/link.h"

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

LinkStatus FdLink::Write(std::string_view bytes, int& error) {
  if (Closed) return LinkStatus::Gone;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(OutFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (TerminationSignalled()) return LinkStatus::Gone;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor with a full buffer: wait until it drains.
      pollfd fds[2] = {{OutFd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
      const int r = poll(fds, 2, -1);
      if (r < 0 && errno != EINTR) {
        error = errno;
        return FailureStatus(errno);
      }
      if (TerminationSignalled()) return LinkStatus::Gone;
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return LinkStatus::Gone;
      continue;
    }
    if (n == 0) return LinkStatus::Gone;
    error = errno;
    return FailureStatus(errno);
  }
  return LinkStatus::Ok;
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

LinkStatus FakeLink::Write(std::string_view bytes, int& error) {
  if (HungUp) return LinkStatus::Gone;
  if (WriteError != 0) {
    error = WriteError;
    return LinkStatus::Failed;
  }
  ++WriteCalls;
  Sent.append(bytes);
  return LinkStatus::Ok;
}
