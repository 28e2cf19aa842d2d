// Saving, changing and restoring terminal settings.
#include "door/links/terminal_mode.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool MakeRaw(int fd, SavedTerminal& saved) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  saved.Fd = fd;
  saved.Mode = mode;
  saved.Saved = true;
  mode.c_iflag &= ~tcflag_t(IGNBRK);  // a break is not silently dropped ...
  mode.c_iflag &= ~tcflag_t(BRKINT);  // ... nor turned into a signal
  mode.c_iflag &= ~tcflag_t(PARMRK);  // no parity marks inserted into the data
  mode.c_iflag &= ~tcflag_t(ISTRIP);  // all 8 bits of each byte (CP437)
  mode.c_iflag &= ~tcflag_t(INLCR);   // LF stays LF
  mode.c_iflag &= ~tcflag_t(IGNCR);   // CR is kept: it is Enter
  mode.c_iflag &= ~tcflag_t(ICRNL);   // CR is not turned into LF
  mode.c_iflag &= ~tcflag_t(IXON);    // Ctrl-S and Ctrl-Q are keys, not flow control
  mode.c_oflag &= ~tcflag_t(OPOST);   // bytes go out as written (no LF -> CR LF)
  mode.c_lflag &= ~tcflag_t(ECHO);    // keys are not echoed; the program writes what it wants
  mode.c_lflag &= ~tcflag_t(ECHONL);
  mode.c_lflag &= ~tcflag_t(ICANON);  // no line editing: each byte as it comes
  mode.c_lflag &= ~tcflag_t(ISIG);    // Ctrl-C and Ctrl-Z are keys, not signals
  mode.c_lflag &= ~tcflag_t(IEXTEN);  // no Ctrl-V literal-next processing
  mode.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  mode.c_cflag |= CS8;                // 8 data bits, no parity
  mode.c_cc[VMIN] = 1;                // a read returns as soon as one byte is there
  mode.c_cc[VTIME] = 0;
  while (tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) {
      saved.Saved = false;
      return false;
    }
  }
  return true;
}

void RestoreTerminal(SavedTerminal& saved) {
  if (!saved.Saved) return;
  saved.Saved = false;
  // At once: output already written has been through the line discipline, and a
  // drain could block on a stalled line.
  while (tcsetattr(saved.Fd, TCSANOW, &saved.Mode) != 0 && errno == EINTR) {
  }
}

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void AwaitRoomToWrite(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  poll(&p, 1, timeoutMs);
}
