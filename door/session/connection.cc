// The caller's connection: its settings, choosing and opening the link, and the
// state of the run with its caller.
#include "door/session/connection.h"

#include <unistd.h>

#include "door/base/helpers.h"
#include "door/files/dos.h"
#include "door/links/link.h"
#include "door/links/terminal_mode.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/console.h"

uint8_t NodeNumber = 1;
uint8_t ComPort = 0;
int32_t ConnectSpeed = 0;
int32_t LockedSpeed = 0;
uint8_t DeviceType = 2;
int32_t MinutesLeft = 120;

LinkKind LinkChoice = LinkKind::FromDropFile;
std::string SerialDevice;
int SocketHandle = -1;
bool TelnetHandling = true;
int32_t InactivitySeconds = 180;
bool RemoteUtf8 = false;

namespace {

std::unique_ptr<Link> Caller;
bool Connected = false;
bool Gone = false;
bool LocalRun = false;
bool Active = true;
bool EndingStarted = false;
bool Closing = false;
bool ShutDown = false;
KeyDecoder RemoteDecoder;

}  // namespace

std::unique_ptr<Link> OpenChosenLink(int& error, std::string& what) {
  LinkKind kind = LinkChoice;
  if (kind == LinkKind::FromDropFile) kind = DeviceType == 1 ? LinkKind::Serial : LinkKind::StdIo;
  switch (kind) {
    case LinkKind::Serial: {
      const std::string device =
          SerialDevice.empty() ? "/dev/ttyS" + IntToStr(int32_t(ComPort) - 1) : SerialDevice;
      what = "serial device " + WholePath(device);
      return OpenSerialLink(device, LockedSpeed != 0 ? LockedSpeed : ConnectSpeed, error);
    }
    case LinkKind::Socket:
      what = "socket handle " + IntToStr(SocketHandle);
      return OpenSocketLink(SocketHandle, TelnetHandling, error);
    case LinkKind::StdIo:
    case LinkKind::FromDropFile:
      break;
  }
  // The terminal is the caller's now, not the local screen (its settings as found
  // are what the link saves and restores).
  RestoreLocalTerminal();
  // Started per connection (inetd, a socket unit): the caller is a telnet client.
  if (IsTcpSocket(STDIN_FILENO)) return OpenStdioSocketLink(TelnetHandling);
  return OpenStdioLink();
}

Link* CallerLink() { return Caller.get(); }

void SetCallerLink(std::unique_ptr<Link> link) {
  Caller = std::move(link);
  Gone = false;
  ShutDown = false;
  RemoteDecoder = KeyDecoder(KeyDecoderOptions{RemoteUtf8});
}

bool DoorConnected() { return Connected; }
void SetConnected() { Connected = true; }
bool CallerGone() { return Gone; }
void SetCallerGone() { Gone = true; }

bool RemoteInput() { return Caller && !Gone && Active && !LocalRun; }

KeyDecoder& RemoteKeyDecoder() { return RemoteDecoder; }

bool EndingInProgress() { return EndingStarted; }
void SetEndingStarted() { EndingStarted = true; }
bool LinkClosing() { return Closing; }
void SetLinkClosing() { Closing = true; }
bool LinkShutDown() { return ShutDown; }
void SetLinkShutDown() { ShutDown = true; }

void DoorSetLocal(bool local) {
  LocalRun = local;
  OutputTarget = Both;
}

bool DoorIsLocal() { return LocalRun; }

void DoorSetActive(bool active) {
  Active = active;
  OutputTarget = active ? Both : LocalOnly;
}

bool DoorIsActive() { return Active; }

bool CallerOnStdio() {
  if (Caller) return Caller->UsesStdio();
  if (Connected || LocalRun || !Active) return false;
  // Not connected yet: as DoorConnect would choose with the settings as they stand.
  if (LinkChoice != LinkKind::FromDropFile) return LinkChoice == LinkKind::StdIo;
  return ComPort != 0 && NodeNumber != 0 && DeviceType != 1;
}

bool StderrIsCaller() {
  if (Caller) return Caller->SharesFile(STDERR_FILENO);
  // A TCP socket on standard input is a caller, whatever the drop file will say.
  if (!CallerOnStdio() && !IsTcpSocket(STDIN_FILENO)) return false;
  return SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO);
}

bool HasLocalTerminal() {
  if (!LocalTerminalOpen() && !CallerOnStdio()) OpenLocalTerminal();
  return LocalTerminalOpen();
}
