// What the program calls of the session: connecting, flushing, reading a key and
// prompting; and the screen's ports onto the session.
#include <cstring>

#include "door/base/helpers.h"
#include "door/files/dos.h"
#include "door/links/link.h"
#include "door/links/signals.h"
#include "door/screen/io.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/caller_output.h"
#include "door/session/connection.h"
#include "door/session/console.h"
#include "door/session/endings.h"
#include "door/session/limits.h"
#include "door/session/session.h"
#include "door/session/wait.h"

namespace {

bool HaveSecondCode = false;  // the scan code of an extended key is due
uint8_t SecondCode = 0;

uint8_t Deliver(const KeyEvent& ev) {
  if (ev.Kind == KeyKind::Extended) {
    HaveSecondCode = true;
    SecondCode = ev.Code;
    return 0;
  }
  return ev.Code;
}

// A key from the one wait; any other end of it is an ending.
WaitedKey NextKey(bool limits) {
  WaitedKey key;
  int error = 0;
  const WaitEnd end = WaitForKey(limits, key, error);
  if (end != WaitEnd::Key) TakeKeyWaitEnding(end, error);
  return key;
}

// The screen's bytes for the caller: buffered, and the ending taken should a
// flush on the way find the caller gone or a limit passed.
void SendToCaller(std::string_view bytes) { TakeFlushEnding(RemoteSend(bytes)); }

}  // namespace

void DoorConnect() {
  InstallSignalHandling();
  SetConnected();
  OutputTarget = Both;
  if (ComPort == 0 || NodeNumber == 0 || DoorIsLocal()) {
    DoorSetLocal(true);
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
  StartLimits();
}

void DoorFlush() {
  FlushMarkupOutput();
  LocalTerminalFlush();
  int error = 0;
  TakeFlushEnding(FlushRemote(error));
}

uint8_t DoorReadKey() {
  if (HaveSecondCode) {
    HaveSecondCode = false;
    return SecondCode;
  }
  DoorFlush();
  const bool limits = Limited();
  if (limits) CheckLimitsBeforeWait();
  for (;;) {
    const WaitedKey key = NextKey(limits);
    if (key.FromLocal && limits && key.Event.Kind == KeyKind::Extended) {
      const SysopKeyTaken taken = TakeSysopKey(key.Event.Code);
      if (taken == SysopKeyTaken::KickOff) KickedOffEnding();
      if (taken == SysopKeyTaken::Taken) continue;
    }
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
    const WaitedKey key = NextKey(false);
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
      answer = UpperChar(char(def));
      break;
    }
    const char upper = UpperChar(char(key));
    if (keys.find(upper) != std::string::npos) {
      answer = upper;
      break;
    }
  }
  if (!prompt.empty()) DoorWriteLn("");
  return answer;
}

OutputPorts SessionOutputPorts() {
  return OutputPorts{SendToCaller, HasLocalTerminal, LocalTerminalWrite, DoorIsLocal,
                     DoorIsActive, DoorCheckLimits,  DoorReadKey,        DoorOutputFlushed};
}
