// Opening the caller's link, the output buffer to the caller, and closing it all
// at the end of the run.
#include <unistd.h>

#include <cstring>

#include "door/base/helpers.h"
#include "door/files/dos.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/links/terminal_mode.h"
#include "door/screen/cp437.h"
#include "door/screen/io.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/console.h"
#include "door/session/session.h"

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

// The caller's output is sent when this much is waiting (and before every wait).
// Since sending then waits until the line has taken it all, output held for the
// caller never exceeds this and one output operation's bytes.
constexpr size_t kRemoteFlushThreshold = 16384;
// A caller whose line takes no byte of waiting output for this long is gone.
constexpr int64_t kOutputTimeoutMs = 60000;

std::unique_ptr<Link> Caller;
bool Connected = false;
bool Gone = false;
bool LocalRun = false;
bool Active = true;
bool Closing = false;   // the exit chain is closing the link: no more endings
bool ShutDown = false;
std::string RemoteBuffer;  // as it goes on the line
int64_t LastOutputProgress = 0;  // when the line last took bytes, or output began to wait
KeyDecoder RemoteDecoder;
int64_t TimeLimitStart = 0;
int64_t LastKey = 0;

// A failed send while the door is active takes its ending.
void EndingForFlush(FlushResult result) {
  if (!Active || EndingInProgress() || Closing) return;
  if (result == FlushResult::Gone) ForcedEnding(kCarrierDroppedText, 5);
  if (result == FlushResult::Failed) ForcedEnding("Failed To PutChar!", 3);
}

// Opens the link the settings choose; what names it for a failure report.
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

}  // namespace

const char* const kCarrierDroppedText = "Carrier Dropped, returning to BBS.";
const char* const kAbortedPortText = "Aborted Port!";

Link* CallerLink() { return Caller.get(); }

void UseCallerLink(std::unique_ptr<Link> link) {
  Caller = std::move(link);
  Gone = false;
  ShutDown = false;
  RemoteBuffer.clear();
  RemoteDecoder = KeyDecoder(KeyDecoderOptions{RemoteUtf8});
}

bool DoorConnected() { return Connected; }
bool CallerGone() { return Gone; }

// What is waiting for the caller is given up.
static void DropRemoteOutput() {
  if (!RemoteBuffer.empty() && Caller) Caller->DiscardOutput();
  RemoteBuffer.clear();
}

void MarkCallerGone() {
  Gone = true;
  DropRemoteOutput();
}

KeyDecoder& RemoteKeyDecoder() { return RemoteDecoder; }

void DoorConnect() {
  InstallSignalHandling();
  Connected = true;
  OutputTarget = Both;
  if (ComPort == 0 || NodeNumber == 0 || LocalRun) {
    LocalRun = true;
  } else {
    int error = 0;
    std::string what;
    std::unique_ptr<Link> link = OpenChosenLink(error, what);
    if (!link)
      ForcedEnding("Failed to open port : " + IntToStr(DosErrorFromErrno(error)), 3,
                   what + ": " + std::strerror(error));
    UseCallerLink(std::move(link));
  }
  DoorClearScreen();
  TimeLimitStart = MonotonicMs();
  LastKey = TimeLimitStart;
}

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

Deadline TimeLimitDeadline() {
  if (!Connected || !Active) return std::nullopt;
  return TimeLimitStart + int64_t(MinutesLeft) * 60000;
}

Deadline InactivityDeadline() {
  if (!Connected || !Active || LocalRun || !Caller) return std::nullopt;
  return LastKey + int64_t(InactivitySeconds) * 1000;
}

void NoteKeyPressed() { LastKey = MonotonicMs(); }

void RemoteSend(std::string_view bytes) {
  if (LocalRun || !Caller || Gone || ShutDown) return;
  if (RemoteBuffer.empty()) LastOutputProgress = MonotonicMs();
  if (RemoteUtf8) {
    Caller->Encode(Cp437ToUtf8(bytes), RemoteBuffer);
  } else {
    Caller->Encode(bytes, RemoteBuffer);
  }
  if (RemoteBuffer.size() >= kRemoteFlushThreshold) {
    int error = 0;
    EndingForFlush(FlushRemote(error));
  }
}

bool RemoteOutputPending() { return Caller && !Gone && !RemoteBuffer.empty(); }

Deadline OutputStuckDeadline() {
  if (!RemoteOutputPending()) return std::nullopt;
  return LastOutputProgress + kOutputTimeoutMs;
}

FlushResult SendRemoteNow(int& error) {
  // The host sends SIGHUP or SIGTERM when the caller has hung up: a signal that
  // came after the last check still keeps these bytes off the line.
  if (Caller && !Gone && TerminationSignalled()) MarkCallerGone();
  if (!Caller || Gone) return Gone ? FlushResult::Gone : FlushResult::Ok;
  if (RemoteBuffer.empty()) return FlushResult::Ok;
  size_t written = 0;
  const LinkStatus status = Caller->WriteSome(RemoteBuffer, written, error);
  if (written > 0) {
    RemoteBuffer.erase(0, written);
    LastOutputProgress = MonotonicMs();
  }
  switch (status) {
    case LinkStatus::Ok:
    case LinkStatus::Idle:
      return FlushResult::Ok;
    case LinkStatus::Gone:
      MarkCallerGone();
      return FlushResult::Gone;
    case LinkStatus::Failed:
      DropRemoteOutput();
      return FlushResult::Failed;
  }
  return FlushResult::Ok;
}

FlushResult FlushRemote(int& error) {
  const FlushResult sent = SendRemoteNow(error);
  if (sent != FlushResult::Ok || RemoteBuffer.empty()) return sent;
  // An ending's own wait is all the time left: what the line does not take now
  // is dropped.
  if (EndingInProgress()) {
    DropRemoteOutput();
    return FlushResult::Ok;
  }
  return WaitForOutputSpace(Active && !Closing, error);
}

void DoorFlush() {
  FlushMarkupOutput();
  LocalTerminalFlush();
  int error = 0;
  EndingForFlush(FlushRemote(error));
}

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

void LinkShutdown() {
  if (ShutDown) return;
  Closing = true;
  FlushMarkupOutput();  // a text cut short by an ending still goes out
  if (Caller) {
    int error = 0;
    FlushRemote(error);  // nothing after a carrier loss
    DropRemoteOutput();  // what a stuck caller did not take
    Caller->Close();
  }
  ShutDown = true;
  RestoreLocalTerminal();
}

OutputPorts RealOutputPorts() {
  return OutputPorts{RemoteSend,   HasLocalTerminal, LocalTerminalWrite, DoorIsLocal,
                     DoorIsActive, DoorCheckLimits,  DoorReadKey,        DoorOutputFlushed};
}
