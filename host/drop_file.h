// The host's drop file INFO.<node>: read when the door opens, written back at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "door/door.h"

// The values of the drop file kept for the run.
struct DropInfo {
  std::string DropFilePath;                 // absolute, whole as built
  std::string PlayerFilePath = "PLAYER.DAT";
  bool DropFileRead = false;
  uint16_t RecordNumber = 1;
  bool Rip = false;
  bool Fairy = false;
  int16_t EntryMinutes = 0;
  TickTimer VisitTimer;
  bool Fossil = true;
  bool HostStatus = false;
  bool CleanMode = true;
  bool RecordLoaded = false;
};

// The one instance for the run.
extern DropInfo Drop;

// The host's status word of line 13 and its negative form.
extern const char* const HostStatusWord;
extern const char* const HostStatusNegative;

// Defaults, and the colour-code hooks installed in the kit; runs before Main.
void InitHostLink();

// The kit's drop-file hook: reads INFO.<node> and feeds the kit's settings.
bool ReadDropFile();

// Writes all 14 lines back (one atomic replace); called from ExitHook.
void WriteDropFile();

// The pure halves, for tests: interpret 14 line buffers; build the 14 lines.
void InterpretDropLines(const std::array<std::string, 14>& lines);
std::array<std::string, 14> BuildDropLines();

// Getters and setters of the flags.
bool Rip();
void SetRip(bool value);
bool Fairy();
void SetFairy(bool value);
bool Fossil();
void SetFossil(bool value);
bool HostStatus();
void SetHostStatus(bool value);
bool CleanMode();
void SetCleanMode(bool value);
bool RecordLoaded();
void SetRecordLoaded(bool value);
int16_t EntryMinutes();
void SetEntryMinutes(int16_t value);
