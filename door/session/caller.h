// The caller and the local keyboard as the rest of the program sees them: the
// settings of the caller's link and limits, the connection, key waits, prompts
// and the field editors.
#pragma once

#include <cstdint>
#include <string>

// Settings of the connection (filled by the switches and the drop-file reader).
extern uint8_t NodeNumber;        // 0..255, default 1
extern uint8_t ComPort;           // 0 = no port, local
extern int32_t ConnectSpeed;
extern int32_t LockedSpeed;
extern uint8_t DeviceType;        // 1 built-in serial driver, 2 driver layer (standard I/O)
extern int32_t MinutesLeft;       // time limit in minutes, counted from DoorConnect

// The kit's own switches for the caller's link (see README).
enum class LinkKind : uint8_t { FromDropFile, StdIo, Serial, Socket };
extern LinkKind LinkChoice;        // FromDropFile: DeviceType decides
extern std::string SerialDevice;   // /D; empty = /dev/ttyS<ComPort-1>
extern int SocketHandle;           // /H; -1 = none
extern bool TelnetHandling;        // false after /RAW
extern int32_t InactivitySeconds;  // /I; default 180
extern bool RemoteUtf8;            // /UTF8: the caller gets UTF-8 instead of CP437

// Opens the caller's link (or none in a local run), clears the screen and starts
// the time limit from MinutesLeft. Failure ends with the kit's message.
void DoorConnect();

void DoorSetLocal(bool local);
bool DoorIsLocal();

// false: local screen only, no status line, no time or inactivity limit.
void DoorSetActive(bool active);
bool DoorIsActive();

// Shows message on the local screen between two empty lines in white on black,
// writes the door-log line, waits (cut short by a termination signal) and ends
// with error level 0 through the exit chain. For a failure the sysop must be able
// to trace, detail names what failed (a path, a handle, a device) with the system's
// reason: it goes after the message to standard error, unless that may reach the
// caller, and into the door-log line. logged false writes no log line (an ending
// before anything may be written).
[[noreturn]] void DoorFatal(const std::string& message, int seconds,
                            const std::string& detail = std::string(), bool logged = true);

// Sends all buffered output to both sides now.
void DoorFlush();

// Waits for one key from the caller or the local keyboard. A cursor or function
// key gives 0 and then its scan code on the next call. Enter is 13.
uint8_t DoorReadKey();

// Writes prompt (when not empty), waits for a key whose upper-case form is in
// allowed, writes a line end after a non-empty prompt and gives the upper-case key.
// Enter gives def unless def is a space. Extended keys are never taken.
char DoorPromptKey(char def, const std::string& allowed, const std::string& prompt);

// The field editors of the sysop screens.
std::string DoorEditString(const std::string& label, const std::string& old, int maxLength);
int32_t DoorEditNumber(int32_t old, int32_t column, int32_t row, int32_t minimum, int32_t maximum);

// Asks for a directory (up to 75 characters, case kept); "/" added unless
// empty or ending in "/" or ":". Empty means the sysop left.
std::string DoorAskDirectory(const std::string& name);

// The local keyboard: no echo; extended keys as 0 then the scan code.
uint8_t ReadLocalKey();
