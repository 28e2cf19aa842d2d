// The program's spine: start-up order, command words, opening the door for a
// visit and handing the player's data back at the end.
#include "core/spine.h"

#include <algorithm>
#include <memory>

#include "adventure/adventure.h"
#include "data/records.h"
#include "door/door.h"
#include "editor/editor.h"
#include "host/drop_file.h"
#include "host/module_list.h"
#include "host/player_record.h"

namespace {

// The exit procedure that was in force when ExitHook was chained in front of it.
ExitProcFn SavedExitProcedure = nullptr;

[[noreturn]] void RunEditorWord() {
  EditorMenu();
  DoorExit(0);
}
[[noreturn]] void RunInstallWord() { InstallCommand(); }
[[noreturn]] void RunUninstallWord() { UninstallCommand(); }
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
  if (DoorDropFileHook) DoorDropFileHook();
  DoorConnect();
  MinutesLeft = std::min(MinutesLeft, MaxMinutes);
}

void Main() {
  DoorSetProgramInfo("1.7", "Gloomry IGM");
  ScanCommandWords();
  DoorOpen();
  if (OutsideProgramDir()) ChangeDir(ProgramDir());
  DoorLogFile = "GLMR.LOG";
  RoomBuffer = std::make_unique<RoomRecord>();
  GhostBuffer = std::make_unique<GhostRecord>();
  RunAdventure();
  if (OutsideProgramDir()) ChangeDir(CurrentDir());
  DoorExit(0);
}
