// The output buffer to the caller, sending it and waiting for the line to take it.
#include "door/session/caller_output.h"

#include <string>

#include "door/base/helpers.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/screen/cp437.h"
#include "door/session/caller.h"
#include "door/session/connection.h"
#include "door/session/wait.h"

namespace {

// The caller's output is sent when this much is waiting (and before every wait).
// Since sending then waits until the line has taken it all, output held for the
// caller never exceeds this and one output operation's bytes.
constexpr size_t kRemoteFlushThreshold = 16384;
// A caller whose line takes no byte of waiting output for this long is gone.
constexpr int64_t kOutputTimeoutMs = 60000;

std::string RemoteBuffer;        // as it goes on the line
int64_t LastOutputProgress = 0;  // when the line last took bytes, or output began to wait

// What a wait for room that did not find it means for the output.
FlushResult AfterWait(WaitEnd end) {
  switch (end) {
    case WaitEnd::LinkFailed:
      return FlushResult::Failed;
    case WaitEnd::TimeLimit:
      return FlushResult::TimeLimit;
    case WaitEnd::Inactivity:
      return FlushResult::Inactivity;
    case WaitEnd::KickedOff:
      return FlushResult::KickedOff;
    default:  // a signal, a hang-up, the output timeout, a failed wait
      MarkCallerGone();
      return FlushResult::Gone;
  }
}

}  // namespace

void UseCallerLink(std::unique_ptr<Link> link) {
  SetCallerLink(std::move(link));
  RemoteBuffer.clear();
}

void DropRemoteOutput() {
  if (!RemoteBuffer.empty() && CallerLink()) CallerLink()->DiscardOutput();
  RemoteBuffer.clear();
}

void MarkCallerGone() {
  SetCallerGone();
  DropRemoteOutput();
}

FlushResult RemoteSend(std::string_view bytes) {
  Link* const caller = CallerLink();
  if (DoorIsLocal() || !caller || CallerGone() || LinkShutDown()) return FlushResult::Ok;
  if (RemoteBuffer.empty()) LastOutputProgress = MonotonicMs();
  if (RemoteUtf8) {
    caller->Encode(Cp437ToUtf8(bytes), RemoteBuffer);
  } else {
    caller->Encode(bytes, RemoteBuffer);
  }
  if (RemoteBuffer.size() < kRemoteFlushThreshold) return FlushResult::Ok;
  int error = 0;
  return FlushRemote(error);
}

namespace {

// Bytes wait for the caller's line to take them.
bool RemoteOutputPending() { return CallerLink() && !CallerGone() && !RemoteBuffer.empty(); }

// When waiting output counts as stuck for good (the output timeout after the line
// last took a byte); none when nothing waits.
Deadline OutputStuckDeadline() {
  if (!RemoteOutputPending()) return std::nullopt;
  return LastOutputProgress + kOutputTimeoutMs;
}

// Writes as much of the caller's buffered bytes as the line takes now, never waiting.
FlushResult SendRemoteNow(int& error) {
  Link* const caller = CallerLink();
  // The host sends SIGHUP or SIGTERM when the caller has hung up: a signal that
  // came after the last check still keeps these bytes off the line.
  if (caller && !CallerGone() && TerminationSignalled()) MarkCallerGone();
  if (!caller || CallerGone()) return CallerGone() ? FlushResult::Gone : FlushResult::Ok;
  if (RemoteBuffer.empty()) return FlushResult::Ok;
  size_t written = 0;
  const LinkStatus status = caller->WriteSome(RemoteBuffer, written, error);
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

}  // namespace

FlushResult FlushRemote(int& error) {
  FlushResult sent = SendRemoteNow(error);
  if (sent != FlushResult::Ok || RemoteBuffer.empty()) return sent;
  // An ending's own wait is all the time left: what the line does not take now
  // is dropped.
  if (EndingInProgress()) {
    DropRemoteOutput();
    return FlushResult::Ok;
  }
  const bool limits = DoorIsActive() && !LinkClosing();
  // The line has just taken what it could; the next write waits for room.
  for (;;) {
    const WaitEnd end = WaitForRoom(limits, OutputStuckDeadline(), error);
    if (end != WaitEnd::Room) return AfterWait(end);
    sent = SendRemoteNow(error);
    if (sent != FlushResult::Ok) return sent;
    if (!RemoteOutputPending()) return FlushResult::Ok;
  }
}
