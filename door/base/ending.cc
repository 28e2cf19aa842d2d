// The exit chain and the ports of the door log and the failure reports: what a
// layer reaches when it must end the program.
#include "door/base/ending.h"

#include <cstdio>
#include <cstdlib>

ExitProcFn ExitProcedure = nullptr;

namespace {

std::vector<std::string> Failures;
bool Reporting = false;
int ReportedLevel = 0;  // the level of the failure being reported

}  // namespace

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

void DoorExitFailed(int level, const std::string& text, const std::string& report) {
  // A failure while one is being reported (a name looked up for the door log in a
  // directory that cannot be read) ends at once, with the first one's report made
  // and its number.
  if (Reporting) DoorExit(ReportedLevel);
  Failures.push_back(text);
  DoorReportFailure(report);
  Reporting = true;
  ReportedLevel = level;
  DoorLogLine(report);
  Reporting = false;
  DoorExit(level);
}

const std::vector<std::string>& FailureTexts() { return Failures; }

EndingPorts& EndingPortsInUse() {
  static EndingPorts ports{[](const std::string&) {}, [](const std::string&) {}};
  return ports;
}

void DoorLogLine(const std::string& message) { EndingPortsInUse().LogLine(message); }

void DoorReportFailure(const std::string& text) { EndingPortsInUse().ReportFailure(text); }
