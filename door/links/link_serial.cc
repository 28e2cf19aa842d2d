// The caller on a serial device (a UART, a USB adapter, a pseudo-terminal in tests).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "door/links/link.h"

namespace {

struct SpeedEntry {
  int32_t Bits;
  speed_t Code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

class SerialLink : public FdLink {
 public:
  explicit SerialLink(int fd) : FdLink(fd, fd, true) {
    int lines = 0;
    // A line that shows carrier now is watched; one without modem lines (a
    // pseudo-terminal) or without DCD wired is not.
    HasCarrierLine = ioctl(fd, TIOCMGET, &lines) == 0 && (lines & TIOCM_CAR);
  }

  bool CarrierDetect() override {
    if (!HasCarrierLine || Closed) return true;
    int lines = 0;
    if (ioctl(InFd, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CAR) != 0;
  }
  bool WatchesCarrier() const override { return HasCarrierLine; }
  bool IsSerial() const override { return true; }

  // Closing a serial port waits for its output to drain; on a line held off by
  // flow control that would be for as long as the driver allows.
  void DiscardOutput() override {
    if (!Closed) tcflush(InFd, TCOFLUSH);
  }

  bool Setup(int32_t speed, int& error) {
    if (!MakeRaw(InFd, InMode)) {
      error = errno;
      return false;
    }
    termios mode{};
    if (tcgetattr(InFd, &mode) != 0) {
      error = errno;
      return false;
    }
    mode.c_cflag |= CREAD;   // the receiver on
    mode.c_cflag |= CLOCAL;  // the tty layer ignores the modem lines; DCD is read by TIOCMGET
    mode.c_cflag |= HUPCL;   // closing the line drops DTR, hanging up the modem
    mode.c_iflag |= IGNPAR;  // bytes with parity errors are dropped, not marked
    if (speed > 0) {
      cfsetispeed(&mode, NearestSpeed(speed));
      cfsetospeed(&mode, NearestSpeed(speed));
    }
    if (tcsetattr(InFd, TCSANOW, &mode) != 0) {
      error = errno;
      return false;
    }
    return true;
  }

 private:
  bool HasCarrierLine = false;
};

}  // namespace

speed_t NearestSpeed(int32_t bitsPerSecond) {
  const SpeedEntry* best = &kSpeeds[0];
  for (const SpeedEntry& e : kSpeeds)
    if (std::llabs(int64_t(e.Bits) - bitsPerSecond) < std::llabs(int64_t(best->Bits) - bitsPerSecond))
      best = &e;
  return best->Code;
}

std::unique_ptr<Link> OpenSerialLink(const std::string& device, int32_t speed, int& error) {
  // O_NONBLOCK: the open does not wait for carrier, reads never block past a poll.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  auto link = std::make_unique<SerialLink>(fd);
  if (!link->Setup(speed, error)) return nullptr;  // the destructor restores and closes
  return link;
}
