// The door kit: settings, hooks, markup output, keys, the local console, the
// exit chain and the small helpers that every layer of the module uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Settings kept by the kit (filled by the switches and the drop-file reader).

extern uint8_t NodeNumber;        // 0..255, default 1
extern std::string DropFileDir;   // the host's directory, with "/" added; empty = current
extern uint8_t ComPort;           // 0 = no port, local
extern int32_t ConnectSpeed;
extern int32_t LockedSpeed;
extern uint8_t DeviceType;        // 1 built-in serial driver, 2 driver layer (standard I/O)
extern int32_t MinutesLeft;       // time limit in minutes, counted from DoorConnect
extern int32_t MaxMinutes;        // 1..1440, default 120
extern int8_t GraphicsMode;       // 0 plain text, 1 or more ANSI colour
extern std::string DoorLogFile;   // empty until named; at most 79 characters
extern std::string DropFileType;  // the /T value, upper case, at most 20 characters

// Where written characters go.
enum OutputTargetKind : uint8_t { Both = 0, LocalOnly = 1, RemoteOnly = 2 };
extern uint8_t OutputTarget;

// The kit's own switches for the caller's link (see README).
enum class LinkKind : uint8_t { FromDropFile, StdIo, Serial, Socket };
extern LinkKind LinkChoice;        // FromDropFile: DeviceType decides
extern std::string SerialDevice;   // /D; empty = /dev/ttyS<ComPort-1>
extern int SocketHandle;           // /H; -1 = none
extern bool TelnetHandling;        // false after /RAW
extern int32_t InactivitySeconds;  // /I; default 180
extern bool RemoteUtf8;            // /UTF8: the caller gets UTF-8 instead of CP437

// ---------------------------------------------------------------------------
// Hooks.

// Called for every byte of every text written or measured with markup; the
// strings it returns replace the text. Default: the byte unchanged.
using CharHookFn = std::string (*)(char ch);
extern CharHookFn DoorCharHook;

// Applied to the stored user name by DoorUserName. Default: unchanged.
using NameHookFn = std::string (*)(const std::string& name);
extern NameHookFn DoorNameHook;

// The drop-file reader, called once by DoorOpen between the switches and the
// connection. Default: none.
using DropFileHookFn = bool (*)();
extern DropFileHookFn DoorDropFileHook;

// The exit chain: the procedure in force runs when the program ends. A procedure
// that chains itself in front remembers ExitProcedure and puts it back when it runs.
using ExitProcFn = void (*)();
extern ExitProcFn ExitProcedure;

// ---------------------------------------------------------------------------
// Start, end and the connection.

// Records the start-up directory, makes the program's directory current, sets the
// kit's defaults and chains the kit's own exit procedure.
void DoorStartup(int argc, char** argv);

// The program's parameters (without the program name).
const std::vector<std::string>& CommandLine();

void DoorSetProgramInfo(const std::string& version, const std::string& name);
const std::string& DoorProgramName();

// Reads /T, /N, /P and the kit's own switches from CommandLine().
void DoorParseCommandLine();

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
// with error level 0 through the exit chain.
[[noreturn]] void DoorFatal(const std::string& message, int seconds);

// Ends the process with this error level after running the exit chain.
[[noreturn]] void DoorExit(int level);

// Appends one line to DoorLogFile (when named) in the door-log format.
void DoorLogLine(const std::string& message);

// ---------------------------------------------------------------------------
// The user's names (kept with the first letter upper case, the rest lower case,
// at most 40 characters).

void DoorSetUserName(const std::string& name);
void DoorSetFirstName(const std::string& name);
void DoorSetLastName(const std::string& name);
std::string DoorUserName();  // through DoorNameHook
std::string DoorFirstName();
std::string DoorLastName();

// ---------------------------------------------------------------------------
// Output with markup.

// perform true writes and acts (DoorWrite); false measures and returns the visible text.
std::string RenderMarkup(const std::string& text, bool perform);
void DoorWrite(const std::string& text);
void DoorWriteLn(const std::string& text);
void DoorWriteCentered(const std::string& text);
std::string DoorPlainText(const std::string& text);
void DoorClearScreen();
void DoorGotoXY(int column, int row);
void DoorClearEol();
void DoorPause();
void DoorPausePrompt(bool centred, const std::string& prompt);
void SetForeground(uint8_t f);
void SetBackground(uint8_t b);
void SetColourPair(uint8_t b, uint8_t f);
uint8_t CurrentForeground();
uint8_t CurrentBackground();
// The ANSI sequence that sets a PC colour from any state: background 0-7, foreground
// 0-15 (8-15 bright), plus 128 for blinking.
std::string AnsiColour(uint8_t background, uint8_t foreground);

// Sends all buffered output to both sides now.
void DoorFlush();

// ---------------------------------------------------------------------------
// Input.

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

// Local console.
uint8_t ReadLocalKey();  // no echo; extended keys as 0 then the scan code
void ClearLocalScreen();
int CursorColumn();      // 1-based, from the local screen model
int CursorRow();

// ---------------------------------------------------------------------------
// Helpers.

std::string IntToStr(int32_t value);
int32_t StrToInt(const std::string& text);  // leading valid part; held at the 32-bit limits
std::string UpperStr(const std::string& text);
std::string StripChar(const std::string& text, char ch);
std::string YesNoText(bool value);
int16_t SatAdd16(int16_t a, int16_t b);
int32_t SatAdd32(int32_t a, int32_t b);
std::string AddBackslash(const std::string& path);   // adds "/"
std::string StripBackslash(const std::string& path);
const std::string& ProgramDir();  // directory of the running program, no trailing "/"
const std::string& CurrentDir();  // the directory current at start-up

// A count-down timer on the monotonic clock.
struct TickTimer {
  int64_t DeadlineMs = 0;
  bool Running = false;
};
void TimerStart(TickTimer& timer, int32_t seconds);
int32_t TimerSecondsLeft(const TickTimer& timer);  // never negative

// Milliseconds of the monotonic clock; tests may replace the source.
int64_t MonotonicMs();
using ClockFn = int64_t (*)();
extern ClockFn MonotonicClock;  // null: the real clock

uint32_t Random(uint32_t n);  // uniform 0..n-1, 0 when n is 0
void Randomize();             // seeds from the time of day
