// The program's spine: start-up order, command words, opening the door for a
// visit and handing the player's data back at the end.
#include "core/spine.h"

#include <algorithm>
#include <memory>

#include "adventure/adventure.h"
#include "core/usage.h"
#include "data/records.h"
#include "door/door.h"
#include "editor/editor.h"
#include "host/drop_file.h"
#include "host/module_list.h"
#include "host/player_record.h"

namespace {

// The exit procedure that was in force when ExitHook was chained in front of it.
ExitProcFn SavedExitProcedure = nullptr;

// The sysop's runs and a local visit read the local keyboard; without one no key
// can ever come, so they end before they touch a file.
void NeedLocalKeyboard(const char* run) {
  if (!DoorHasLocalKeyboard()) DoorNoKeyboard(run);
}

[[noreturn]] void RunEditorWord() {
  NeedLocalKeyboard("EDIT");
  EditorMenu();
  DoorExit(0);
}
[[noreturn]] void RunInstallWord() {
  NeedLocalKeyboard("INSTALL");
  InstallCommand();
}
[[noreturn]] void RunUninstallWord() {
  NeedLocalKeyboard("UNINSTALL");
  UninstallCommand();
}
[[noreturn]] void RunTestWord() { DoorExit(0); }

struct CommandWord {
  const char* Word;
  void (*Action)();
};

// Looked at in this order for each parameter; the first parameter that matches acts.
const CommandWord kCommandWords[] = {
    {"EDIT", RunEditorWord},
    {"INSTALL", RunInstallWord},
    {"UNINSTALL", RunUninstallWord},
    {"TEST", RunTestWord},
};

// The visit works in the program's directory, where its own files are found.
bool OutsideProgramDir() { return StripBackslash(ProgramDir()) != CurrentDir(); }

}  // namespace

void ScanCommandWords() {
  for (const std::string& param : CommandLine()) {
    const std::string word = UpperStr(param);
    for (const CommandWord& command : kCommandWords) {
      if (word == command.Word) {
        command.Action();
        DoorExit(0);
      }
    }
  }
}

void ExitHook() {
  ExitProcedure = SavedExitProcedure;
  if (RecordLoaded()) SavePlayerRecord();
  if (Drop.DropFileRead) WriteDropFile();
}

void DoorOpen() {
  DoorDropFileHook = ReadDropFile;
  SavedExitProcedure = ExitProcedure;
  ExitProcedure = ExitHook;
  ComPort = 0;
  DoorSetLocal(false);
  DeviceType = 2;
  DoorParseCommandLine();
  if (NodeNumber == 0) NeedLocalKeyboard("A local visit");  // known before the drop file is read
  if (DoorDropFileHook) DoorDropFileHook();
  if ((ComPort == 0 || DoorIsLocal()) && !DoorHasLocalKeyboard()) {
    // The visit never begins: the drop file stays as the host wrote it.
    Drop.DropFileRead = false;
    DoorNoKeyboard("A local visit");
  }
  DoorConnect();
  MinutesLeft = std::min(MinutesLeft, MaxMinutes);
}

void Main() {
  DoorSetProgramInfo(GlmrVersion(), "Gloomry IGM");
  // Named first, so that a failed sysop run or opening of the door is logged too.
  DoorLogFile = "GLMR.LOG";
  ScanCommandWords();
  DoorOpen();
  if (OutsideProgramDir()) ChangeDir(ProgramDir());
  RoomBuffer = std::make_unique<RoomRecord>();
  GhostBuffer = std::make_unique<GhostRecord>();
  RunAdventure();
  if (OutsideProgramDir()) ChangeDir(CurrentDir());
  DoorExit(0);
}
