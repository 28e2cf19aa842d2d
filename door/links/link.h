// The caller's link: standard input/output, a serial device or an inherited
// socket, behind one small interface with a fake side for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/links/terminal_mode.h"

// How a read or a write on the link went.
enum class LinkStatus : uint8_t {
  Ok,      // done (a read may have given no data bytes, e.g. only telnet commands)
  Idle,    // nothing to read just now
  Gone,    // the caller is gone: end of file, hang-up, broken pipe, a termination signal
  Failed,  // a device error of a serial line; the error number is given
};

class Link {
 public:
  virtual ~Link() = default;

  // The descriptor to poll for input (-1: nothing to poll).
  virtual int InputFd() const = 0;

  // The descriptor to poll for output space (-1: none).
  virtual int OutputFd() const { return -1; }

  // Reads what has arrived, appending the data bytes to out.
  virtual LinkStatus Read(std::string& out, int& error) = 0;

  // Appends bytes to out as they go on the line (the telnet layer doubles 0xFF).
  virtual void Encode(std::string_view bytes, std::string& out) { out.append(bytes); }

  // Sends what the line takes now, never waiting: written is how many bytes went
  // (Idle when none could). The bytes are already encoded.
  virtual LinkStatus WriteSome(std::string_view bytes, size_t& written, int& error) = 0;

  // What was written and not yet sent by the device is dropped (the caller is gone:
  // closing must not wait for it to drain).
  virtual void DiscardOutput() {}

  // False once the modem lines say the carrier dropped (only where there are any).
  virtual bool CarrierDetect() { return true; }

  // The link has modem lines worth watching during waits.
  virtual bool WatchesCarrier() const { return false; }

  // Failures are device errors ("Async Error") rather than a hang-up.
  virtual bool IsSerial() const { return false; }

  // The link is the process's standard input/output (then there is no local terminal).
  virtual bool UsesStdio() const { return false; }

  // fd is the same open file as the link.
  virtual bool SharesFile(int fd) const = 0;

  // Restores terminal settings it changed and closes what it opened; once.
  virtual void Close() = 0;
};

// A link over one or two descriptors: the common reading and writing. Both are
// made non-blocking for the run and given back their flags when closed.
class FdLink : public Link {
 public:
  FdLink(int inFd, int outFd, bool ownsFds);
  ~FdLink() override { FdLink::Close(); }

  int InputFd() const override { return InFd; }
  int OutputFd() const override { return OutFd; }
  LinkStatus Read(std::string& out, int& error) override;
  LinkStatus WriteSome(std::string_view bytes, size_t& written, int& error) override;
  bool SharesFile(int fd) const override;
  void Close() override;

 protected:
  // The status of a failed read or write with this errno.
  LinkStatus FailureStatus(int err) const;

  int InFd;
  int OutFd;
  bool OwnsFds;
  bool Closed = false;
  int InFlags = -1;  // the descriptors' file status flags as found
  int OutFlags = -1;
  SavedTerminal InMode;
  SavedTerminal OutMode;
};

// The process's standard input and output; raw mode when they are terminals.
std::unique_ptr<Link> OpenStdioLink();

// A serial device in raw mode at speed (bits per second, the nearest the device
// offers; 0 leaves it), DCD honoured where it has modem lines. Null with error set
// when it cannot be opened.
std::unique_ptr<Link> OpenSerialLink(const std::string& device, int32_t speed, int& error);

// An inherited socket, with or without the telnet layer (which offers its options
// with the first bytes sent). Null with error set when the handle is not open.
std::unique_ptr<Link> OpenSocketLink(int fd, bool telnet, int& error);

// Standard input and output when standard input is a TCP socket (a door started
// per connection by inetd or a socket unit): handled as an inherited socket.
std::unique_ptr<Link> OpenStdioSocketLink(bool telnet);

// A hang-up the line shows without a signal or a failed write: the modem lines say
// the carrier dropped, or a look at the input (not waiting) finds it hung up (a TCP
// caller's close shows as the peer's half close).
bool LinkLooksGone(Link& link);

// fd is a TCP stream socket (IPv4 or IPv6).
bool IsTcpSocket(int fd);

// The termios speed nearest to bits per second.
speed_t NearestSpeed(int32_t bitsPerSecond);

// An in-memory link for tests: what the program writes is kept, one entry per
// write call; input is given by the test.
class FakeLink : public Link {
 public:
  int InputFd() const override { return PollFd; }
  LinkStatus Read(std::string& out, int& error) override;
  LinkStatus WriteSome(std::string_view bytes, size_t& written, int& error) override;
  bool IsSerial() const override { return true; }
  bool SharesFile(int) const override { return false; }
  void Close() override { Closed = true; }

  int PollFd = -1;             // what a wait polls for input, when the test needs one
  std::string Input;           // handed out by the next Read
  bool HungUp = false;         // reads and writes give Gone
  int ReadError = 0;           // not 0: reads fail as a serial device error
  int WriteError = 0;          // not 0: writes fail as a serial device error
  std::string Sent;            // every byte written
  int WriteCalls = 0;
  bool Closed = false;
};
