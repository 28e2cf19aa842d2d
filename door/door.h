// The door kit, the one header the rest of the module includes: the kit's own
// settings, hooks, start-up, switches and the user's names, and the faces of the
// layers below it (helpers and the exit chain, files, the code page, the output
// operations, the caller and the keys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/base/ending.h"
#include "door/base/helpers.h"
#include "door/files/dos.h"
#include "door/files/text_files.h"
#include "door/screen/cp437.h"
#include "door/screen/output.h"
#include "door/session/caller.h"
#include "door/session/keys.h"

// ---------------------------------------------------------------------------
// Settings kept by the kit (filled by the switches and the drop-file reader).

extern std::string DropFileDir;   // the host's directory, with "/" added; empty = current
extern int32_t MaxMinutes;        // 1..1440, default 120
extern std::string DoorLogFile;   // empty until named; kept whole
extern std::string DropFileType;  // the /T value, upper case, at most 20 characters

// ---------------------------------------------------------------------------
// Hooks.

// Applied to the stored user name by DoorUserName. Default: unchanged.
using NameHookFn = std::string (*)(const std::string& name);
extern NameHookFn DoorNameHook;

// The drop-file reader, called once by DoorOpen between the switches and the
// connection. Default: none.
using DropFileHookFn = bool (*)();
extern DropFileHookFn DoorDropFileHook;

// ---------------------------------------------------------------------------
// Start-up and the command line.

// Installs the kit (DoorInstallKit), records the start-up directory and makes the
// program's directory current.
void DoorStartup(int argc, char** argv);

// The program's parameters (without the program name).
const std::vector<std::string>& CommandLine();

void DoorSetProgramInfo(const std::string& version, const std::string& name);
const std::string& DoorProgramName();

// Reads /T, /N, /P and the kit's own switches from CommandLine().
void DoorParseCommandLine();

// The exit status of a run that needs the local keyboard and has none.
constexpr int NoKeyboardStatus = 1;

// The local keyboard can be read: standard input and output are a terminal.
bool DoorHasLocalKeyboard();

// Ends a run that needs the local keyboard when there is none (run names it, as
// "EDIT"): says so on standard error and in the door log, and exits with
// NoKeyboardStatus through the exit chain.
[[noreturn]] void DoorNoKeyboard(const std::string& run);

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
// Paths of the run.

const std::string& ProgramDir();  // directory of the running program, no trailing "/"
const std::string& CurrentDir();  // the directory current at start-up

// ---------------------------------------------------------------------------
// The kit in place.

// Puts the kit's calls into the layers below it, where a call must go up: the
// screen's ports onto the session, the file layer's port onto the screen, the exit
// chain's door-log and report writers; and chains the kit's exit procedure as the
// chain's last link. Called first by every program's main (DoorStartup calls it);
// once is enough, later calls do nothing.
void DoorInstallKit();
