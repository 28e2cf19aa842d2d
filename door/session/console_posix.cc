// The process's terminal as the local screen and keyboard.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "door/links/signals.h"
#include "door/links/terminal_mode.h"
#include "door/screen/cp437.h"
#include "door/screen/io.h"
#include "door/session/console.h"

namespace {

// Output is sent when this much is waiting, and before every wait and at exit.
constexpr size_t kFlushThreshold = 16384;

struct Console {
  bool Open = false;
  bool Finished = false;  // restored at exit: never opened again
  bool Utf8 = false;
  bool KeyboardGone = false;
  bool ScreenGone = false;
  int StdioTerminal = -1;  // standard input and output are terminals: 1, not: 0, not looked yet: -1
  SavedTerminal InMode;
  SavedTerminal OutMode;
  std::string Output;
  KeyDecoder Decoder;
};

Console& TheConsole() {
  static Console console;
  return console;
}

// The locale the sysop asked for, whether or not it is installed: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
bool LocaleIsUtf8() {
  return LocaleNamesUtf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
}

}  // namespace

void OpenLocalTerminal() {
  Console& c = TheConsole();
  if (c.Open || c.Finished) return;
  if (!StdioIsTerminal()) return;
  InstallSignalHandling();
  c.Open = true;
  c.Utf8 = LocaleIsUtf8();
  c.Decoder = KeyDecoder(KeyDecoderOptions{c.Utf8});
  MakeRaw(STDIN_FILENO, c.InMode);
  if (!SameFile(STDIN_FILENO, STDOUT_FILENO)) MakeRaw(STDOUT_FILENO, c.OutMode);
  // Should the program leave without the exit chain, the terminal is still restored.
  std::atexit(RestoreLocalTerminal);
}

bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name == nullptr || *name == '\0') continue;
    return strcasestr(name, "UTF-8") != nullptr || strcasestr(name, "UTF8") != nullptr;
  }
  return false;
}

std::string LocalTerminalBytes(std::string_view cp437, bool utf8) {
  if (!utf8) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  for (char ch : cp437) {
    const uint8_t b = uint8_t(ch);
    switch (b) {
      case 0x1b:
      case '\b':
      case '\r':
      case '\n':
      case 0x07:
        out.push_back(ch);  // interpreted by the screen
        break;
      default:
        if (b < 0x20 || b == 0x7f) {
          AppendUtf8(out, Cp437Glyph(b));
        } else if (b >= 0x80) {
          AppendUtf8(out, Cp437ToUnicode(b));
        } else {
          out.push_back(ch);
        }
    }
  }
  return out;
}

bool LocalTerminalOpen() { return TheConsole().Open; }

bool StdioIsTerminal() {
  // Looked at once: the question comes at every line written and every key wait,
  // and the descriptors stay what they are for the run.
  Console& c = TheConsole();
  if (c.StdioTerminal < 0) c.StdioTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? 1 : 0;
  return c.StdioTerminal == 1;
}

void LocalTerminalWrite(std::string_view bytes) {
  Console& c = TheConsole();
  if (!c.Open || c.ScreenGone) return;
  c.Output += LocalTerminalBytes(bytes, c.Utf8);
  if (c.Output.size() >= kFlushThreshold) LocalTerminalFlush();
}

void LocalTerminalFlush() {
  Console& c = TheConsole();
  if (!c.Open || c.Output.empty()) return;
  size_t done = 0;
  while (done < c.Output.size() && !c.ScreenGone) {
    const ssize_t n = write(STDOUT_FILENO, c.Output.data() + done, c.Output.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      if (TerminationSignalled()) break;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      AwaitRoomToWrite(STDOUT_FILENO, 1000);
    } else {
      c.ScreenGone = true;  // the terminal has gone away; the screen model carries on
    }
  }
  // A termination signal cuts the write short so that its ending comes at once; what
  // was not written goes first at the next flush (the ending's message), so the
  // terminal shows what the screen model holds and the message lands where it is meant.
  if (done < c.Output.size() && !c.ScreenGone) {
    c.Output.erase(0, done);
  } else {
    c.Output.clear();
  }
}

void RestoreLocalTerminal() {
  Console& c = TheConsole();
  if (!c.Open) return;
  LocalTerminalFlush();
  RestoreTerminal(c.OutMode);
  RestoreTerminal(c.InMode);
  c.Open = false;
  c.Finished = true;
}

int LocalKeyboardFd() {
  if (!TheConsole().Open || TheConsole().KeyboardGone) return -1;
  return STDIN_FILENO;
}

bool ReadLocalKeyboard() {
  Console& c = TheConsole();
  if (LocalKeyboardFd() < 0) return false;
  char buf[256];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      c.Decoder.Feed(std::string_view(buf, size_t(n)));
      return true;
    }
    if (n < 0 && errno == EINTR && !TerminationSignalled()) continue;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    c.KeyboardGone = true;
    return false;
  }
}

KeyDecoder& LocalKeyDecoder() { return TheConsole().Decoder; }
