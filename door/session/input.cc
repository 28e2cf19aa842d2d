// Key waits from the caller and the local keyboard, the time and inactivity
// limits, the sysop's keys and the kit's forced endings.
#include <poll.h>

#include <cerrno>
#include <deque>

#include "door/base/ending.h"
#include "door/base/helpers.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/screen/io.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/console.h"
#include "door/session/keys.h"
#include "door/session/session.h"

namespace {

// How long a lone ESC waits for the rest of a sequence (networks split them).
constexpr int64_t kEscapeWaitMs = 250;
// How often writing looks at the line for a hang-up nobody signalled (a key wait
// looks every time).
constexpr int64_t kCarrierProbeMs = 500;
// How often a wait reads the modem lines of a serial link.
constexpr int64_t kCarrierWatchMs = 1000;
// The caller's keys kept while output waits for his line; beyond this, his line is
// not read (the rest stay in the system's buffers) until the program takes some.
// The local keyboard is read all the same, so that the sysop's keys act; the
// sysop's other keys beyond as many again are dropped.
constexpr size_t kMaxTypedAhead = 1024;

bool EndingStarted = false;
bool HaveSecondCode = false;  // the scan code of an extended key is due
uint8_t SecondCode = 0;
int64_t LastProbe = 0;
int64_t TextClock = -1;  // the clock as the limit checks of the text being written read it
// The limits passed at TextClock: until the next flush only a signal can change
// their answer.
bool TextChecked = false;

bool Limited() { return DoorIsActive() && DoorConnected(); }

bool RemoteInput() {
  return CallerLink() && !CallerGone() && DoorIsActive() && !DoorIsLocal();
}

// A hang-up the line shows without a signal or a failed write: poll reports it
// at once (a TCP caller's close as the peer's half close), and a serial line's DCD.
bool LineLooksGone(Link& link) {
  if (link.WatchesCarrier() && !link.CarrierDetect()) return true;
  if (link.InputFd() < 0) return false;
  pollfd fd{link.InputFd(), POLLIN | POLLRDHUP, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  return (fd.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

[[noreturn]] void TimeLimitEnding() { ForcedEnding("(*** Time limit exceeded ***)", 3); }

[[noreturn]] void CallerLostEnding(const char* message, int seconds) {
  MarkCallerGone();
  ForcedEnding(message, seconds);
}

// The time limit and the carrier, before a key wait or a character written.
void CheckLimits(int64_t now, bool beforeWait) {
  const Deadline limit = TimeLimitDeadline();
  if (limit && now >= *limit) TimeLimitEnding();
  if (TerminationSignalled() || (CallerLink() && CallerGone()))
    CallerLostEnding(kCarrierDroppedText, 5);
  if (RemoteInput() && (beforeWait || now - LastProbe >= kCarrierProbeMs)) {
    LastProbe = now;
    if (LineLooksGone(*CallerLink())) CallerLostEnding(kCarrierDroppedText, 5);
  }
}

// A termination signal during a key wait: the caller is gone; a sysop run just ends.
[[noreturn]] void SignalledDuringWait() {
  DrainSignalWake();
  if (Limited()) CallerLostEnding(kAbortedPortText, 3);
  DoorExit(0);
}

Deadline Nearest(Deadline a, Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? a : b;
}

// A wait's ending for the time limit or the keyboard's inactivity, when either has
// come; otherwise the nearer of the two deadlines.
Deadline EndAtLimits(int64_t now) {
  const Deadline limit = TimeLimitDeadline();
  if (limit && now >= *limit) TimeLimitEnding();
  const Deadline idle = InactivityDeadline();
  if (idle && now >= *idle) ForcedEnding("Keyboard Timeout!", 1);
  return Nearest(limit, idle);
}

struct WaitedKey {
  KeyEvent Event;
  bool FromLocal = false;
};

// Keys decoded while output waited, in the order they came; key waits take them first.
std::deque<WaitedKey> TypedAhead;
size_t CallerKeysHeld = 0;  // of TypedAhead, the caller's

bool TakeSysopKey(uint8_t scan);

// Moves the whole keys the decoders hold into TypedAhead (an unfinished sequence
// stays for the next bytes or the key wait's ESC wait). With limits the sysop's
// keys act at once, as in a key wait.
void KeepTypedKeys(bool limits) {
  for (;;) {
    const KeyEvent ev = RemoteKeyDecoder().Next();
    if (ev.Kind != KeyKind::Char && ev.Kind != KeyKind::Extended) break;
    NoteKeyPressed();
    TypedAhead.push_back({ev, false});
    ++CallerKeysHeld;
  }
  for (;;) {
    const KeyEvent ev = LocalKeyDecoder().Next();
    if (ev.Kind != KeyKind::Char && ev.Kind != KeyKind::Extended) break;
    if (limits && ev.Kind == KeyKind::Extended && TakeSysopKey(ev.Code)) continue;
    if (TypedAhead.size() - CallerKeysHeld >= kMaxTypedAhead) continue;
    NoteKeyPressed();
    TypedAhead.push_back({ev, true});
  }
}

// Milliseconds for poll until deadline (-1: none).
int PollTimeout(Deadline deadline, int64_t now) {
  if (!deadline) return -1;
  const int64_t left = *deadline - now;
  return left <= 0 ? 0 : left > 86400000 ? 86400000 : int(left);
}

// Takes the next key of one decoder, or notes when its ESC wait runs out.
bool TakeKey(KeyDecoder& decoder, Deadline& escDeadline, int64_t now, KeyEvent& ev) {
  ev = decoder.Next();
  if (ev.Kind == KeyKind::Partial) {
    if (!escDeadline) escDeadline = now + kEscapeWaitMs;
    if (now < *escDeadline) return false;
    escDeadline.reset();
    ev = decoder.Expire();
  } else {
    escDeadline.reset();
  }
  return ev.Kind == KeyKind::Char || ev.Kind == KeyKind::Extended;
}

// Waits in poll for a key from the caller (remote) and the local keyboard, with
// the time and inactivity limits when limits is set.
WaitedKey WaitForKey(bool limits) {
  Deadline remoteEsc;
  Deadline localEsc;
  if (!TypedAhead.empty()) {
    const WaitedKey key = TypedAhead.front();
    TypedAhead.pop_front();
    if (!key.FromLocal) --CallerKeysHeld;
    return key;
  }
  for (;;) {
    const bool remote = RemoteInput();
    const int keyboard = LocalKeyboardFd();
    int64_t now = MonotonicMs();
    KeyEvent ev;
    if (remote && TakeKey(RemoteKeyDecoder(), remoteEsc, now, ev)) return {ev, false};
    if (TakeKey(LocalKeyDecoder(), localEsc, now, ev)) return {ev, true};
    if (TerminationSignalled()) SignalledDuringWait();

    Deadline deadline = Nearest(remote ? remoteEsc : std::nullopt, localEsc);
    if (limits) deadline = Nearest(deadline, EndAtLimits(now));
    Link* link = remote ? CallerLink() : nullptr;
    if (link && link->WatchesCarrier()) deadline = Nearest(deadline, now + kCarrierWatchMs);
    if (!link && keyboard < 0 && !deadline) {
      // Nothing can ever deliver a key: leave rather than wait for ever.
      DoorExit(0);
    }

    pollfd fds[3] = {{SignalWakeFd(), POLLIN, 0},
                     {link ? link->InputFd() : -1, POLLIN, 0},
                     {keyboard, POLLIN, 0}};
    const int r = poll(fds, 3, PollTimeout(deadline, now));
    if (r < 0 && errno != EINTR) ForcedEnding("**** Async Error :" + IntToStr(errno), 5);
    if (r < 0) continue;  // a signal: its flag is looked at above
    if (TerminationSignalled()) SignalledDuringWait();
    if (link) {
      if (fds[1].revents & POLLIN) {
        std::string data;
        int error = 0;
        const LinkStatus status = link->Read(data, error);
        if (status == LinkStatus::Gone) CallerLostEnding(kAbortedPortText, 3);
        if (status == LinkStatus::Failed) ForcedEnding("**** Async Error :" + IntToStr(error), 5);
        RemoteKeyDecoder().Feed(data);
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        CallerLostEnding(kAbortedPortText, 3);
      }
      if (link->WatchesCarrier() && !link->CarrierDetect()) CallerLostEnding(kAbortedPortText, 3);
    }
    if (keyboard >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
      ReadLocalKeyboard();
  }
}

// The sysop's function keys during a key wait; true when the key was taken.
struct SysopKey {
  uint8_t Scan;
  void (*Action)();
};

void AddMinute() { MinutesLeft = SatAdd32(MinutesLeft, 1); }
void TakeMinute() { MinutesLeft = SatAdd32(MinutesLeft, -1); }
void KickOff() { ForcedEnding("**** Kicked off by Sysop ****!", 1); }
void NoAction() {}  // the status line and chat of other kits: not kept here

const SysopKey kSysopKeys[] = {
    {ScanF1, NoAction}, {ScanF2, NoAction},  {ScanF3, NoAction},   {ScanF4, NoAction},
    {ScanF5, NoAction}, {ScanF6, NoAction},  {ScanF7, AddMinute},  {ScanF8, TakeMinute},
    {ScanF9, NoAction}, {ScanF10, KickOff},
};

bool TakeSysopKey(uint8_t scan) {
  for (const SysopKey& k : kSysopKeys) {
    if (k.Scan == scan) {
      k.Action();
      return true;
    }
  }
  return false;
}

uint8_t Deliver(const KeyEvent& ev) {
  if (ev.Kind == KeyKind::Extended) {
    HaveSecondCode = true;
    SecondCode = ev.Code;
    return 0;
  }
  return ev.Code;
}

char UpperAscii(uint8_t c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); }

}  // namespace

bool EndingInProgress() { return EndingStarted; }

void DoorCheckLimits() {
  // The line is marked gone only while output is sent, after the flush that ends
  // the text: of what passed here, only a signal can have changed since.
  if (TextChecked) {
    if (TerminationSignalled()) CallerLostEnding(kCarrierDroppedText, 5);
    return;
  }
  if (EndingStarted || !Limited()) return;
  // A text takes microseconds to gather and reaches the caller only at its flush:
  // one reading of the clock serves all its characters.
  if (TextClock < 0) TextClock = MonotonicMs();
  CheckLimits(TextClock, false);
  TextChecked = true;
}

FlushResult WaitForOutputSpace(bool limits, int& error) {
  // The line has just taken what it could; the next write waits for room.
  bool room = false;
  for (;;) {
    if (room) {
      const FlushResult sent = SendRemoteNow(error);
      if (sent != FlushResult::Ok) return sent;
    }
    if (!RemoteOutputPending()) return FlushResult::Ok;
    if (TerminationSignalled()) {
      MarkCallerGone();
      return FlushResult::Gone;
    }
    Link& link = *CallerLink();
    const int64_t now = MonotonicMs();
    const Deadline stuck = OutputStuckDeadline();
    const Deadline limit = TimeLimitDeadline();
    Deadline deadline = Nearest(stuck, limit);
    if (limits) deadline = Nearest(deadline, EndAtLimits(now));
    // A caller who takes nothing for so long is gone. Without limits (the exit
    // chain's last flush) the player's time still bounds the wait, so a caller who
    // takes a byte now and then cannot hold the node either.
    if ((stuck && now >= *stuck) || (limit && now >= *limit)) {
      MarkCallerGone();
      return FlushResult::Gone;
    }
    if (link.WatchesCarrier()) deadline = Nearest(deadline, now + kCarrierWatchMs);

    // Only the caller's keys are bounded: the sysop's console is read in every round.
    const bool takeKeys = CallerKeysHeld < kMaxTypedAhead;
    const int input = takeKeys && RemoteInput() ? link.InputFd() : -1;
    const int keyboard = LocalKeyboardFd();
    pollfd fds[4] = {{SignalWakeFd(), POLLIN, 0},
                     {link.OutputFd(), POLLOUT, 0},
                     {input, POLLIN, 0},
                     {keyboard, POLLIN, 0}};
    if (input >= 0 && input == fds[1].fd) {
      fds[1].events |= POLLIN;
      fds[2].fd = -1;
    }
    const int r = poll(fds, 4, PollTimeout(deadline, now));
    if (r < 0 && errno != EINTR) {
      error = errno;
      MarkCallerGone();
      return FlushResult::Gone;
    }
    // Without a descriptor to watch, every round tries again; so does one at a
    // deadline (a pseudo-terminal may make room without waking its writer).
    room = fds[1].fd < 0 || r == 0 || (fds[1].revents & POLLOUT);
    if (r <= 0) continue;  // a signal or a deadline: looked at above
    const pollfd& in = fds[2].fd >= 0 ? fds[2] : fds[1];
    if (input >= 0 && (in.revents & POLLIN)) {
      std::string data;
      const LinkStatus status = link.Read(data, error);
      if (status == LinkStatus::Gone) {
        MarkCallerGone();
        return FlushResult::Gone;
      }
      if (status == LinkStatus::Failed) return FlushResult::Failed;
      RemoteKeyDecoder().Feed(data);
    } else if ((fds[1].revents | fds[2].revents) & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkCallerGone();
      return FlushResult::Gone;
    }
    if (link.WatchesCarrier() && !link.CarrierDetect()) {
      MarkCallerGone();
      return FlushResult::Gone;
    }
    if (keyboard >= 0 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
      ReadLocalKeyboard();
    KeepTypedKeys(limits);
  }
}

void DoorOutputFlushed() {
  TextClock = -1;
  TextChecked = false;
}

uint8_t DoorReadKey() {
  if (HaveSecondCode) {
    HaveSecondCode = false;
    return SecondCode;
  }
  DoorFlush();
  const bool limits = Limited();
  if (limits) CheckLimits(MonotonicMs(), true);
  for (;;) {
    const WaitedKey key = WaitForKey(limits);
    if (key.FromLocal && limits && key.Event.Kind == KeyKind::Extended && TakeSysopKey(key.Event.Code))
      continue;
    NoteKeyPressed();
    return Deliver(key.Event);
  }
}

uint8_t ReadLocalKey() {
  if (HaveSecondCode) {
    HaveSecondCode = false;
    return SecondCode;
  }
  DoorFlush();
  for (;;) {
    const WaitedKey key = WaitForKey(false);
    if (key.FromLocal) return Deliver(key.Event);
  }
}

char DoorPromptKey(char def, const std::string& allowed, const std::string& prompt) {
  if (!prompt.empty()) DoorWrite(prompt);
  const std::string keys = UpperStr(allowed);
  char answer = 0;
  for (;;) {
    const uint8_t key = DoorReadKey();
    if (key == 0) {
      DoorReadKey();  // the scan code of a cursor or function key: never a letter
      continue;
    }
    if (key == '\r' && def != ' ') {
      answer = UpperAscii(uint8_t(def));
      break;
    }
    const char upper = UpperAscii(key);
    if (keys.find(upper) != std::string::npos) {
      answer = upper;
      break;
    }
  }
  if (!prompt.empty()) DoorWriteLn("");
  return answer;
}

void ForcedEnding(const std::string& message, int seconds, const std::string& detail,
                  bool logged) {
  if (EndingStarted) DoorExit(0);  // an ending inside an ending: straight out
  EndingStarted = true;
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
