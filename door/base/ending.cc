// The exit chain and the door log's writer: what a layer reaches when it must
// end the program.
#include "door/base/ending.h"

#include <cstdio>
#include <cstdlib>

ExitProcFn ExitProcedure = nullptr;
DoorLogFn DoorLogWriter = nullptr;

void DoorExit(int level) {
  // Each procedure is taken off the chain before it runs, so a run-time error
  // inside one goes on with the rest of the chain instead of looping.
  while (ExitProcedure) {
    ExitProcFn proc = ExitProcedure;
    ExitProcedure = nullptr;
    proc();
  }
  std::fflush(nullptr);
  std::exit(level);
}

void DoorLogLine(const std::string& message) {
  if (DoorLogWriter) DoorLogWriter(message);
}
