// How any layer ends the program: the exit chain, and the door log and standard
// error an ending is reported to. The writers are the kit's (it knows the log's
// name, the user and whether standard error is the caller's line), put in place
// by DoorInstallKit; the kit and the program chain their exit procedures in.
#pragma once

#include <string>
#include <vector>

// The exit chain: the procedure in force runs when the program ends. A procedure
// that chains itself in front remembers ExitProcedure and puts it back when it runs.
using ExitProcFn = void (*)();
extern ExitProcFn ExitProcedure;

// Ends the process with this error level after running the exit chain.
[[noreturn]] void DoorExit(int level);

// Ends the process with a failure's error level: report (what failed, with the
// system's reason) goes to standard error and into the door log at once; text (as
// "Runtime error 002") waits in FailureTexts for the kit's exit procedure, which
// shows it on the local screen.
[[noreturn]] void DoorExitFailed(int level, const std::string& text, const std::string& report);

// The texts of the failures this run is ending with, in order (a failure inside an
// exit procedure adds its own).
const std::vector<std::string>& FailureTexts();

// What the exit chain reaches above itself. Until the kit's are in place both
// write nothing.
struct EndingPorts {
  // One door-log line: the kit keeps the log's name and the line's prefix (the
  // day, the program, the node and the user).
  void (*LogLine)(const std::string& message);
  // A failure's line for standard error: the kit keeps it off the caller's line
  // and holds it while the local terminal shows the door.
  void (*ReportFailure)(const std::string& text);
};
EndingPorts& EndingPortsInUse();

// Appends one line to the door log (when named) in the door-log format.
void DoorLogLine(const std::string& message);

// A failure reported to the sysop on standard error (what failed, with the
// system's reason).
void DoorReportFailure(const std::string& text);
