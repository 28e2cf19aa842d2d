// How any layer ends the program: the exit chain, and the door log an ending is
// written to. Both are filled from above, so a low layer can end the run without
// knowing the kit: the kit and the program chain their exit procedures in, and
// the kit puts its door-log writer in place.
#pragma once

#include <string>

// The exit chain: the procedure in force runs when the program ends. A procedure
// that chains itself in front remembers ExitProcedure and puts it back when it runs.
using ExitProcFn = void (*)();
extern ExitProcFn ExitProcedure;

// Ends the process with this error level after running the exit chain.
[[noreturn]] void DoorExit(int level);

// Appends one line to DoorLogFile (when named) in the door-log format, through
// DoorLogWriter; nothing while none is in place.
void DoorLogLine(const std::string& message);

using DoorLogFn = void (*)(const std::string& message);
extern DoorLogFn DoorLogWriter;  // the kit's, from before main runs
