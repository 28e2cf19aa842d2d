// The process's terminal as the local screen and keyboard. Whether it is the local
// screen or the caller's line is the connection's to say (HasLocalTerminal).
#pragma once

#include <string>
#include <string_view>

#include "door/session/keys.h"

// Opens the terminal as the local screen (raw mode) when standard input and
// output are a terminal; once a run, never again after it was restored.
void OpenLocalTerminal();

// Output to the open local terminal (CP437; translated for a UTF-8 locale).
void LocalTerminalWrite(std::string_view bytes);
void LocalTerminalFlush();

// The descriptor of the local keyboard, or -1 when there is none (the local
// terminal not open, or the keyboard gone).
int LocalKeyboardFd();

// Reads what the keyboard has sent into its decoder; false when it is gone.
bool ReadLocalKeyboard();

// The decoder of the local keyboard's bytes (UTF-8 in a UTF-8 locale).
KeyDecoder& LocalKeyDecoder();

// The local terminal is open (in raw mode) now; never opens it.
bool LocalTerminalOpen();

// Standard input and output are both terminals (asked once for the run).
bool StdioIsTerminal();

// The process's terminal back as it was; once.
void RestoreLocalTerminal();

// Local output in CP437 as a terminal of this locale shows it: UTF-8 with the
// pictures of control bytes the screen does not interpret, or the bytes as they are.
std::string LocalTerminalBytes(std::string_view cp437, bool utf8);

// Whether the console is UTF-8 for these values of LC_ALL, LC_CTYPE and LANG (null:
// not set): the first set and not empty decides, and a name holding "UTF-8" or "UTF8",
// in any case, means UTF-8 (as terminal multiplexers decide it; the locale need not
// be installed).
bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang);
