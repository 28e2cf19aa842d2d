// The one wait of the session: a key wait and a wait for room on the caller's
// line are the same poll loop, told apart by what ends it.
#include "door/session/wait.h"

#include <poll.h>

#include <cerrno>
#include <deque>

#include "door/base/helpers.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/session/connection.h"
#include "door/session/console.h"

namespace {

// How long a lone ESC waits for the rest of a sequence (networks split them).
constexpr int64_t kEscapeWaitMs = 250;
// How often a wait reads the modem lines of a serial link.
constexpr int64_t kCarrierWatchMs = 1000;
// The caller's keys kept while output waits for his line; beyond this, his line is
// not read (the rest stay in the system's buffers) until the program takes some.
// The local keyboard is read all the same, so that the sysop's keys act; the
// sysop's other keys beyond as many again are dropped.
constexpr size_t kMaxTypedAhead = 1024;

// Keys decoded while output waited, in the order they came; key waits take them first.
std::deque<WaitedKey> TypedAhead;
size_t CallerKeysHeld = 0;  // of TypedAhead, the caller's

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

// Moves the whole keys the decoders hold into TypedAhead (an unfinished sequence
// stays for the next bytes or the key wait's ESC wait). With limits the sysop's
// keys act at once, as in a key wait; false when one threw the caller out.
bool KeepTypedKeys(bool limits) {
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
    if (limits && ev.Kind == KeyKind::Extended) {
      const SysopKeyTaken taken = TakeSysopKey(ev.Code);
      if (taken == SysopKeyTaken::KickOff) return false;
      if (taken == SysopKeyTaken::Taken) continue;
    }
    if (TypedAhead.size() - CallerKeysHeld >= kMaxTypedAhead) continue;
    NoteKeyPressed();
    TypedAhead.push_back({ev, true});
  }
  return true;
}

// The local keyboard's descriptor, the terminal opened as the local screen when it is one.
int KeyboardFd() { return HasLocalTerminal() ? LocalKeyboardFd() : -1; }

// The wait itself: for a key (forRoom false) or for room on the line.
WaitEnd Wait(bool forRoom, bool limits, Deadline stuck, WaitedKey& key, int& error) {
  Deadline remoteEsc;
  Deadline localEsc;
  if (!forRoom && !TypedAhead.empty()) {
    key = TypedAhead.front();
    TypedAhead.pop_front();
    if (!key.FromLocal) --CallerKeysHeld;
    return WaitEnd::Key;
  }
  for (;;) {
    const bool remote = RemoteInput();
    Link* const link = forRoom || remote ? CallerLink() : nullptr;
    // While output waits, the caller's line is not read once enough of his keys are
    // kept; the sysop's console is read in every round.
    const bool takeKeys = !forRoom || CallerKeysHeld < kMaxTypedAhead;
    int keyboard = forRoom ? -1 : KeyboardFd();
    const int64_t now = MonotonicMs();
    if (!forRoom) {
      KeyEvent ev;
      if (remote && TakeKey(RemoteKeyDecoder(), remoteEsc, now, ev)) {
        key = {ev, false};
        return WaitEnd::Key;
      }
      if (TakeKey(LocalKeyDecoder(), localEsc, now, ev)) {
        key = {ev, true};
        return WaitEnd::Key;
      }
    }
    if (TerminationSignalled()) return WaitEnd::Signalled;

    const Deadline limit = TimeLimitDeadline();
    Deadline deadline = forRoom ? Nearest(stuck, limit) : Nearest(remote ? remoteEsc : std::nullopt, localEsc);
    if (limits) {
      if (limit && now >= *limit) return WaitEnd::TimeLimit;
      const Deadline idle = InactivityDeadline();
      if (idle && now >= *idle) return WaitEnd::Inactivity;
      deadline = Nearest(deadline, Nearest(limit, idle));
    }
    // A caller who takes nothing for so long is gone. Without limits (the exit
    // chain's last flush) the player's time still bounds the wait, so a caller who
    // takes a byte now and then cannot hold the node either.
    if (forRoom && ((stuck && now >= *stuck) || (limit && now >= *limit))) return WaitEnd::OutputStuck;
    if (link && link->WatchesCarrier()) deadline = Nearest(deadline, now + kCarrierWatchMs);
    if (forRoom) keyboard = KeyboardFd();
    // Nothing can ever deliver a key: leave rather than wait for ever.
    if (!forRoom && !link && keyboard < 0 && !deadline) return WaitEnd::NoInput;

    const int output = forRoom ? link->OutputFd() : -1;
    const int input = link && remote && takeKeys ? link->InputFd() : -1;
    pollfd fds[4] = {{SignalWakeFd(), POLLIN, 0},
                     {output, POLLOUT, 0},
                     {input, POLLIN, 0},
                     {keyboard, POLLIN, 0}};
    if (input >= 0 && input == output) {
      fds[1].events |= POLLIN;
      fds[2].fd = -1;
    }
    const int r = poll(fds, 4, PollTimeout(deadline, now));
    if (r < 0 && errno != EINTR) {
      error = errno;
      return WaitEnd::PollFailed;
    }
    // Without a descriptor to watch, every round tries again; so does one at a
    // deadline (a pseudo-terminal may make room without waking its writer).
    const bool room = forRoom && (output < 0 || r == 0 || (fds[1].revents & POLLOUT));
    // A signal, or a wait for room at its deadline, is looked at above; a key wait
    // at its deadline still reads the carrier below.
    if (r < 0 || (forRoom && r == 0)) {
      if (room) return WaitEnd::Room;
      continue;
    }
    if (!forRoom && TerminationSignalled()) return WaitEnd::Signalled;
    if (link) {
      const pollfd& in = fds[2].fd >= 0 ? fds[2] : fds[1];
      if (input >= 0 && (in.revents & POLLIN)) {
        std::string data;
        const LinkStatus status = link->Read(data, error);
        if (status == LinkStatus::Gone) return WaitEnd::CallerGone;
        if (status == LinkStatus::Failed) return WaitEnd::LinkFailed;
        RemoteKeyDecoder().Feed(data);
      } else if ((fds[1].revents | fds[2].revents) & (POLLHUP | POLLERR | POLLNVAL)) {
        return WaitEnd::CallerGone;
      }
      if (link->WatchesCarrier() && !link->CarrierDetect()) return WaitEnd::CallerGone;
    }
    if (keyboard >= 0 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
      ReadLocalKeyboard();
    if (forRoom && !KeepTypedKeys(limits)) return WaitEnd::KickedOff;
    if (room) return WaitEnd::Room;
  }
}

}  // namespace

WaitEnd WaitForKey(bool limits, WaitedKey& key, int& error) {
  return Wait(false, limits, std::nullopt, key, error);
}

WaitEnd WaitForRoom(bool limits, Deadline stuck, int& error) {
  WaitedKey unused;
  return Wait(true, limits, stuck, unused, error);
}
