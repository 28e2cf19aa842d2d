// A small door for the link tests: opens the door the way a visit does, then
// follows a script of writes, key reads, prompts and pauses.
//
// Own parameters (the kit ignores them): --com=N (ComPort, default 1),
// --device=N (DeviceType, default 2), --minutes=N (MinutesLeft, default 120),
// --speed=N (LockedSpeed), --local (DoorSetLocal true after the switches),
// --early-fatal=TEXT (DoorFatal(TEXT, 1) before DoorConnect, as a missing drop
// file ends a visit), --marker=FILE (default EXIT.MARK in the program's directory),
// --clock-jump=S (each SIGUSR1 moves the kit's clock S seconds on, so that a limit
// or timeout falls due at once while the kit waits), --standing-clock (the kit's
// clock stands still, moved on only by the jumps and by the milliseconds that each
// SIGRTMIN sent with sigqueue carries), --script=STEPS
// (else the DOOR_PROBE_SCRIPT environment variable). Steps, joined by ';':
//   w:TEXT     DoorWrite            l:TEXT    DoorWriteLn
//   key        DoorReadKey, then "K<code>" written as a line
//   lkey       ReadLocalKey, then "L<code>"
//   prompt:D:A DoorPromptKey(D, A, "?"), then "P<key>"
//   pause      DoorPause            screen    a full screen of text
//   flood      screens until an ending stops the program
//   fatal:S:T  DoorFatal(T, S)      inactive  DoorSetActive(false)
//   stderr     "E1" when standard error may reach the caller, else "E0"
//   minutes    "M<MinutesLeft>" written as a line (the sysop's F7 and F8 change it)
//   exit       the normal end (also after the last step)
#include <time.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/files/dos.h"
#include "door/screen/io.h"
#include "door/session/session.h"

namespace {

std::string MarkerFile;
ExitProcFn KitExit = nullptr;
int64_t JumpMs = 0;
volatile sig_atomic_t Jumps = 0;

volatile sig_atomic_t MovedMs = 0;
bool Standing = false;
int64_t StandingAt = 0;

void OnJump(int) { Jumps = Jumps + 1; }
void OnMove(int, siginfo_t* info, void*) { MovedMs = MovedMs + info->si_value.sival_int; }

int64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The real monotonic clock, or the standing one, moved on by every jump and move.
int64_t JumpingClock() {
  return (Standing ? StandingAt : RealMs()) + int64_t(Jumps) * JumpMs + int64_t(MovedMs);
}

// Chained in front of the kit's exit procedure, as the program's ExitHook is.
void ProbeExit() {
  ExitProcedure = KitExit;
  AppendLine(MarkerFile, "exit chain ran", false);
}

bool Option(const std::string& param, const std::string& name, std::string& value) {
  if (param.rfind(name, 0) != 0) return false;
  value = param.substr(name.size());
  return true;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

void WriteScreen(int round) {
  DoorClearScreen();
  for (int row = 1; row <= 23; ++row) {
    std::string line = "Row " + IntToStr(row) + " of screen " + IntToStr(round) + " ";
    while (line.size() < 79) line += char('a' + (line.size() % 26));
    DoorWriteLn(line);
  }
}

void RunStep(const std::string& step) {
  const std::vector<std::string> parts = Split(step, ':');
  const std::string& verb = parts[0];
  const std::string arg = step.size() > verb.size() ? step.substr(verb.size() + 1) : "";
  if (verb == "w") {
    DoorWrite(arg);
  } else if (verb == "l") {
    DoorWriteLn(arg);
  } else if (verb == "key") {
    DoorWriteLn("K" + IntToStr(DoorReadKey()));
  } else if (verb == "lkey") {
    DoorWriteLn("L" + IntToStr(ReadLocalKey()));
  } else if (verb == "prompt" && parts.size() >= 3) {
    const char def = parts[1].empty() ? ' ' : parts[1][0];
    DoorWriteLn(std::string("P") + DoorPromptKey(def, parts[2], "?"));
  } else if (verb == "pause") {
    DoorPause();
  } else if (verb == "screen") {
    WriteScreen(0);
  } else if (verb == "flood") {
    for (int round = 1;; ++round) WriteScreen(round);
  } else if (verb == "fatal" && parts.size() >= 3) {
    DoorFatal(step.substr(verb.size() + parts[1].size() + 2), StrToInt(parts[1]));
  } else if (verb == "stderr") {
    DoorWriteLn(StderrIsCaller() ? "E1" : "E0");
  } else if (verb == "minutes") {
    DoorWriteLn("M" + IntToStr(MinutesLeft));
  } else if (verb == "inactive") {
    DoorSetActive(false);
  } else if (verb == "exit") {
    DoorExit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  DoorStartup(argc, argv);
  DoorSetProgramInfo("1.0", "Door Probe");
  MarkerFile = ProgramDir() + "/EXIT.MARK";
  KitExit = ExitProcedure;
  ExitProcedure = ProbeExit;

  int32_t com = 1, device = 2, minutes = 120, speed = 0;
  bool local = false;
  std::string earlyFatal;
  const char* env = std::getenv("DOOR_PROBE_SCRIPT");
  std::string script = env ? env : "";
  for (const std::string& param : CommandLine()) {
    std::string value;
    if (Option(param, "--com=", value)) com = StrToInt(value);
    if (Option(param, "--device=", value)) device = StrToInt(value);
    if (Option(param, "--minutes=", value)) minutes = StrToInt(value);
    if (Option(param, "--speed=", value)) speed = StrToInt(value);
    if (Option(param, "--marker=", value)) MarkerFile = value;
    if (Option(param, "--script=", value)) script = value;
    if (Option(param, "--early-fatal=", value)) earlyFatal = value;
    if (Option(param, "--clock-jump=", value)) JumpMs = int64_t(StrToInt(value)) * 1000;
    if (param == "--local") local = true;
    if (param == "--standing-clock") Standing = true;
  }

  if (JumpMs > 0 || Standing) {
    StandingAt = RealMs();
    MonotonicClock = JumpingClock;
    struct sigaction action {};
    action.sa_handler = OnJump;  // no SA_RESTART: the kit's poll returns and looks again
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    struct sigaction move {};
    move.sa_sigaction = OnMove;
    move.sa_flags = SA_SIGINFO;
    sigemptyset(&move.sa_mask);
    sigaction(SIGRTMIN, &move, nullptr);
  }

  // The steps of DoorOpen, with these values where the drop file would give them.
  ComPort = 0;
  DoorSetLocal(false);
  DeviceType = 2;
  DoorParseCommandLine();
  ComPort = uint8_t(com);
  DeviceType = uint8_t(device);
  MinutesLeft = minutes;
  LockedSpeed = speed;
  DoorSetUserName("Probe User");
  if (local) DoorSetLocal(true);
  DoorLogFile = "GLMR.LOG";
  if (!earlyFatal.empty()) DoorFatal(earlyFatal, 1);
  DoorConnect();
  if (MaxMinutes < MinutesLeft) MinutesLeft = MaxMinutes;

  for (const std::string& step : Split(script, ';'))
    if (!step.empty()) RunStep(step);
  DoorExit(0);
}
