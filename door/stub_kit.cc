// Placeholders until the kit core lands.
#include <cstdlib>
#include "door/door.h"
#include "door/dos.h"
// These variables are full definitions, so code may read and set them even though the functions
// below abort. The numbers, flags and pointers have constant initialisers and hold their values
// before another unit's dynamic initialisers run; the strings start out empty.
uint8_t NodeNumber = 1;
std::string DropFileDir;
uint8_t ComPort = 0;
int32_t ConnectSpeed = 0;
int32_t LockedSpeed = 0;
uint8_t DeviceType = 2;
int32_t MinutesLeft = 120;
int32_t MaxMinutes = 120;
int8_t GraphicsMode = 1;
std::string DoorLogFile;
std::string DropFileType;
uint8_t OutputTarget = Both;
LinkKind LinkChoice = LinkKind::FromDropFile;
std::string SerialDevice;
// Minus one means no descriptor: POSIX descriptors are never negative, while 0 is a valid one and
// could not stand for unset.
int SocketHandle = -1;
bool TelnetHandling = true;
int32_t InactivitySeconds = 180;
bool RemoteUtf8 = false;
// The hooks, the exit procedure and the clock start null. Calling through a null pointer is
// undefined, so their users have to test for null first.
CharHookFn DoorCharHook = nullptr;
NameHookFn DoorNameHook = nullptr;
DropFileHookFn DoorDropFileHook = nullptr;
ExitProcFn ExitProcedure = nullptr;
ClockFn MonotonicClock = nullptr;
// std::abort is declared noreturn, which is why the bodies that promise a value need no return
// statement. It raises SIGABRT without unwinding the stack or running static destructors, so
// output still held in buffers may be lost.
void DoorStartup(int, char**) { std::abort(); }
const std::vector<std::string>& CommandLine() { std::abort(); }
void DoorSetProgramInfo(const std::string&, const std::string&) { std::abort(); }
const std::string& DoorProgramName() { std::abort(); }
void DoorParseCommandLine() { std::abort(); }
void DoorExit(int) { std::abort(); }
void DoorLogLine(const std::string&) { std::abort(); }
void DoorSetUserName(const std::string&) { std::abort(); }
void DoorSetFirstName(const std::string&) { std::abort(); }
void DoorSetLastName(const std::string&) { std::abort(); }
std::string DoorUserName() { std::abort(); }
std::string DoorFirstName() { std::abort(); }
std::string DoorLastName() { std::abort(); }
std::string IntToStr(int32_t) { std::abort(); }
int32_t StrToInt(const std::string&) { std::abort(); }
std::string UpperStr(const std::string&) { std::abort(); }
std::string StripChar(const std::string&, char) { std::abort(); }
std::string YesNoText(bool) { std::abort(); }
int16_t SatAdd16(int16_t, int16_t) { std::abort(); }
int32_t SatAdd32(int32_t, int32_t) { std::abort(); }
std::string AddBackslash(const std::string&) { std::abort(); }
std::string StripBackslash(const std::string&) { std::abort(); }
const std::string& ProgramDir() { std::abort(); }
const std::string& CurrentDir() { std::abort(); }
void TimerStart(TickTimer&, int32_t) { std::abort(); }
int32_t TimerSecondsLeft(const TickTimer&) { std::abort(); }
// Aborts without consulting MonotonicClock, so setting that pointer changes nothing here.
int64_t MonotonicMs() { std::abort(); }
uint32_t Random(uint32_t) { std::abort(); }
void Randomize() { std::abort(); }
void RunError(int) { std::abort(); }
int DosErrorFromErrno(int) { std::abort(); }
std::string ResolveExisting(const std::string&) { std::abort(); }
// Aborts for a missing file too, rather than answering false, so a caller's branch that creates
// the file is not reached.
bool FileExists(const std::string&) { std::abort(); }
void AppendLine(const std::string&, const std::string&, bool) { std::abort(); }
// The process ends before the callback has run even once.
void ForEachLine(const std::string&, const std::function<bool(const std::string&)>&) { std::abort(); }
std::string ReadLineAt(const std::string&, int) { std::abort(); }
int CountLines(const std::string&) { std::abort(); }
std::vector<std::string> ReadTextFile(const std::string&, size_t) { std::abort(); }
void DeleteFiles(const std::string&) { std::abort(); }
void CopyFileTo(const std::string&, const std::string&) { std::abort(); }
void DeleteFile(const std::string&) { std::abort(); }
void ChangeDir(const std::string&) { std::abort(); }
void WriteFileAtomic(const std::string&, const std::string&) { std::abort(); }
void ReadRecord(const std::string&, int64_t, size_t, void*) { std::abort(); }
void WriteRecord(const std::string&, int64_t, size_t, const void*) { std::abort(); }
uint64_t FileSize(const std::string&) { std::abort(); }
void CreateEmptyFile(const std::string&) { std::abort(); }
bool FileDate(const std::string&, int&, int&, int&) { std::abort(); }
void Today(int&, int&, int&) { std::abort(); }
std::string AbsolutePath(const std::string&) { std::abort(); }
