// The local keyboard as the kit's input loop sees it (the process's terminal).
#pragma once

#include <string>
#include <string_view>

#include "door/session/keys.h"

// The process's terminal as the local screen. Opened (raw mode) on first use when
// standard input/output is a terminal that is not the caller's link.
bool HasLocalTerminal();
void LocalTerminalWrite(std::string_view bytes);  // CP437; translated for a UTF-8 locale
void LocalTerminalFlush();

// The descriptor of the local keyboard, or -1 when there is none (no terminal,
// the caller on standard input/output, or the keyboard gone).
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
