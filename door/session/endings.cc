// The forced endings, the limit checks that take them, and closing the session at
// the end of the run.
#include "door/session/endings.h"

#include "door/base/ending.h"
#include "door/base/helpers.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/screen/io.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/connection.h"
#include "door/session/console.h"
#include "door/session/limits.h"

const char* const kCarrierDroppedText = "Carrier Dropped, returning to BBS.";
const char* const kAbortedPortText = "Aborted Port!";

namespace {

// How often writing looks at the line for a hang-up nobody signalled (a key wait
// looks every time).
constexpr int64_t kCarrierProbeMs = 500;

int64_t LastProbe = 0;
int64_t TextClock = -1;  // the clock as the limit checks of the text being written read it
// The limits passed at TextClock: until the next flush only a signal can change
// their answer.
bool TextChecked = false;

[[noreturn]] void TimeLimitEnding() { ForcedEnding("(*** Time limit exceeded ***)", 3); }

[[noreturn]] void InactivityEnding() { ForcedEnding("Keyboard Timeout!", 1); }

[[noreturn]] void CallerLostEnding(const char* message, int seconds) {
  MarkCallerGone();
  ForcedEnding(message, seconds);
}

[[noreturn]] void AsyncErrorEnding(int error) { ForcedEnding("**** Async Error :" + IntToStr(error), 5); }

// The time limit and the carrier, before a key wait or a character written.
void CheckLimits(int64_t now, bool beforeWait) {
  const Deadline limit = TimeLimitDeadline();
  if (limit && now >= *limit) TimeLimitEnding();
  if (TerminationSignalled() || (CallerLink() && CallerGone()))
    CallerLostEnding(kCarrierDroppedText, 5);
  if (RemoteInput() && (beforeWait || now - LastProbe >= kCarrierProbeMs)) {
    LastProbe = now;
    if (LinkLooksGone(*CallerLink())) CallerLostEnding(kCarrierDroppedText, 5);
  }
}

}  // namespace

void TakeFlushEnding(FlushResult result) {
  if (!DoorIsActive() || EndingInProgress() || LinkClosing()) return;
  switch (result) {
    case FlushResult::Ok:
      return;
    case FlushResult::Gone:
      ForcedEnding(kCarrierDroppedText, 5);
    case FlushResult::Failed:
      ForcedEnding("Failed To PutChar!", 3);
    case FlushResult::TimeLimit:
      TimeLimitEnding();
    case FlushResult::Inactivity:
      InactivityEnding();
    case FlushResult::KickedOff:
      KickedOffEnding();
  }
}

void TakeKeyWaitEnding(WaitEnd end, int error) {
  switch (end) {
    case WaitEnd::Signalled:
      // A termination signal during a key wait: the caller is gone; a sysop run just ends.
      DrainSignalWake();
      if (Limited()) CallerLostEnding(kAbortedPortText, 3);
      DoorExit(0);
    case WaitEnd::CallerGone:
      CallerLostEnding(kAbortedPortText, 3);
    case WaitEnd::LinkFailed:
    case WaitEnd::PollFailed:
      AsyncErrorEnding(error);
    case WaitEnd::TimeLimit:
      TimeLimitEnding();
    case WaitEnd::Inactivity:
      InactivityEnding();
    case WaitEnd::KickedOff:
      KickedOffEnding();
    case WaitEnd::Key:
    case WaitEnd::Room:
    case WaitEnd::OutputStuck:
    case WaitEnd::NoInput:
      break;
  }
  // Nothing can ever deliver a key (or the wait ended without one): leave rather
  // than wait for ever.
  DoorExit(0);
}

void KickedOffEnding() { ForcedEnding("**** Kicked off by Sysop ****!", 1); }

void CheckLimitsBeforeWait() { CheckLimits(MonotonicMs(), true); }

void DoorCheckLimits() {
  // The line is marked gone only while output is sent, after the flush that ends
  // the text: of what passed here, only a signal can have changed since.
  if (TextChecked) {
    if (TerminationSignalled()) CallerLostEnding(kCarrierDroppedText, 5);
    return;
  }
  if (EndingInProgress() || !Limited()) return;
  // A text takes microseconds to gather and reaches the caller only at its flush:
  // one reading of the clock serves all its characters.
  if (TextClock < 0) TextClock = MonotonicMs();
  CheckLimits(TextClock, false);
  TextChecked = true;
}

void DoorOutputFlushed() {
  TextClock = -1;
  TextChecked = false;
}

void ForcedEnding(const std::string& message, int seconds, const std::string& detail,
                  bool logged) {
  if (EndingInProgress()) DoorExit(0);  // an ending inside an ending: straight out
  SetEndingStarted();
  InstallSignalHandling();
  // A signal already seen brought this ending about; one from now on cuts its wait.
  DrainSignalWake();
  FlushMarkupOutput();  // gathered text goes where it was meant to, before the target changes
  int error = 0;
  FlushRemote(error);  // nothing once the caller is gone
  OutputTarget = LocalOnly;
  if (CursorColumn() > 1) LocalSend("\r\n");
  LocalSend("\r\n");
  SetColourPair(0, 15);
  LocalSend(message);
  LocalSend("\r\n\r\n");
  LocalTerminalFlush();
  const std::string report = detail.empty() ? message : message + " (" + detail + ")";
  if (!detail.empty()) DoorReportFailure(report);
  if (logged) DoorLogLine(report);
  PauseForEnding(seconds);
  DoorExit(0);
}

void DoorFatal(const std::string& message, int seconds, const std::string& detail, bool logged) {
  ForcedEnding(message, seconds, detail, logged);
}

void LinkShutdown() {
  if (LinkShutDown()) return;
  SetLinkClosing();
  FlushMarkupOutput();  // a text cut short by an ending still goes out
  if (Link* const caller = CallerLink()) {
    int error = 0;
    FlushRemote(error);  // nothing after a carrier loss
    DropRemoteOutput();  // what a stuck caller did not take
    caller->Close();
  }
  SetLinkShutDown();
  RestoreLocalTerminal();
}
