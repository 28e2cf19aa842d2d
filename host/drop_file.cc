// The host's drop file INFO.<node>: read when the door opens, written back at exit.
#include "host/drop_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <limits>

#include "door/door.h"
#include "host/colour_codes.h"
#include "host/text_lines.h"

DropInfo Drop;

const char* const HostStatusWord = "TRUE";
const char* const HostStatusNegative = "FALSE";

namespace {

constexpr size_t DropLineCount = 14;
constexpr size_t MaxDropLine = 255;

bool ContainsYes(const std::string& line) {
  return UpperStr(line).find("YES") != std::string::npos;
}

// Seconds for the visit timer: minutes x 60 held at the 32-bit limits.
int32_t MinutesToSeconds(int32_t minutes) {
  const int64_t seconds = static_cast<int64_t>(minutes) * 60;
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A host file's path, whole however long the host's directory (a cut one names
// another file), made absolute because the program changes directory before the
// files are written back.
std::string BuildHostPath(const std::string& name) {
  return AbsolutePath(AddBackslash(DropFileDir) + name);
}

std::string UpperYesNo(bool value) { return UpperStr(YesNoText(value)); }

}  // namespace

void InitHostLink() {
  Drop = DropInfo{};
  PendingBacktick = 0;
  DoorCharHook = TranslateColourChar;
  DoorTextHook = {TranslateColourChar, TranslateColourText};
  DoorNameHook = TranslateColourCodes;
}

// Numbers wider than their field: StrToInt holds the text's value at the 32-bit
// limits, then the low 16 or 8 bits are kept where the field is narrower.
void InterpretDropLines(const std::array<std::string, 14>& lines) {
  Drop.RecordNumber = static_cast<uint16_t>(StrToInt(lines[0]) & 0xFFFF);
  GraphicsMode = (StrToInt(lines[1]) == 3) ? 1 : 0;
  Drop.Rip = ContainsYes(lines[2]);
  Drop.Fairy = ContainsYes(lines[3]);
  const int32_t minutes = StrToInt(lines[4]);
  MinutesLeft = minutes;
  Drop.EntryMinutes = static_cast<int16_t>(static_cast<uint16_t>(minutes & 0xFFFF));
  TimerStart(Drop.VisitTimer, MinutesToSeconds(minutes));
  DoorSetUserName(lines[5]);
  DoorSetFirstName(UpperStr(lines[6]));
  DoorSetLastName(UpperStr(lines[7]));
  ComPort = static_cast<uint8_t>(StrToInt(lines[8]) & 0xFF);
  ConnectSpeed = StrToInt(lines[9]);
  LockedSpeed = StrToInt(lines[10]);
  if (UpperStr(lines[11]) == "INTERNAL") Drop.Fossil = false;
  Drop.HostStatus = UpperStr(lines[12]) == HostStatusWord;
  if (UpperStr(lines[13]) == "CLEAN MODE OFF") Drop.CleanMode = false;
}

bool ReadDropFile() {
  if (NodeNumber == 0) DoorSetLocal(true);
  MinutesLeft = std::min(MinutesLeft, MaxMinutes);
  Drop.PlayerFilePath = BuildHostPath("PLAYER.DAT");
  Drop.DropFilePath = BuildHostPath("INFO." + IntToStr(NodeNumber));

  if (!FileExists(Drop.DropFilePath)) {
    // Nothing may be written before this ending: no door-log line either.
    DoorFatal("Error opening INFO.* File! " + Drop.DropFilePath, 5,
              "drop file " + WholePath(Drop.DropFilePath) + ": " + WhyNoFile(Drop.DropFilePath), false);
  }
  // Written back where it was found (a lower-case info.1 stays that file).
  Drop.DropFilePath = ResolveExisting(Drop.DropFilePath);
  Drop.PlayerFilePath = ResolveExisting(Drop.PlayerFilePath);

  // A file that cannot be read, or holds no line at all, hands over no player: it
  // is not written back (defaults would replace the host's lines) and no record is
  // touched, so the host finds its file exactly as it was.
  std::string bytes;
  std::vector<std::string> read;
  const WholeFileRead outcome = ReadWholeFileSteps(Drop.DropFilePath, bytes);
  const int err = errno;
  if (outcome == WholeFileRead::Done) read = SplitTextLines(bytes, DropLineCount, MaxDropLine);
  if (read.empty()) {
    const std::string why =
        outcome == WholeFileRead::Done
            ? "drop file " + WholePath(Drop.DropFilePath) + ": no lines"
            : std::string(outcome == WholeFileRead::NotOpened ? "open" : "read") + " drop file " +
                  WholePath(Drop.DropFilePath) + ": " + std::strerror(err);
    DoorFatal("The INFO.* file was Not found!", 5, why);
  }
  Drop.DropFileRead = true;
  std::array<std::string, DropLineCount> lines;
  std::copy(read.begin(), read.end(), lines.begin());
  InterpretDropLines(lines);

  if (!Drop.Fossil) DeviceType = 1;
  return Drop.Fossil;
}

std::array<std::string, 14> BuildDropLines() {
  const int32_t minutes = std::max<int32_t>(TimerSecondsLeft(Drop.VisitTimer) / 60, 0);
  return {
      IntToStr(Drop.RecordNumber),
      IntToStr(static_cast<int32_t>(GraphicsMode) + 1),
      "RIP " + UpperYesNo(Drop.Rip),
      "FAIRY " + UpperYesNo(Drop.Fairy),
      IntToStr(minutes),
      DoorUserName(),
      DoorFirstName(),
      DoorLastName(),
      IntToStr(ComPort),
      IntToStr(ConnectSpeed),
      IntToStr(LockedSpeed),
      Drop.Fossil ? "FOSSIL" : "INTERNAL",
      Drop.HostStatus ? HostStatusWord : HostStatusNegative,
      Drop.CleanMode ? "CLEAN MODE ON" : "CLEAN MODE OFF",
  };
}

// One replace instead of delete and 14 appends: an ending in between never
// leaves the host without its drop file.
void WriteDropFile() {
  std::string contents;
  for (const std::string& line : BuildDropLines()) contents += line + "\r\n";
  WriteFileAtomic(Drop.DropFilePath, contents);
}

bool Rip() { return Drop.Rip; }
void SetRip(bool value) { Drop.Rip = value; }
bool Fairy() { return Drop.Fairy; }
void SetFairy(bool value) { Drop.Fairy = value; }
bool Fossil() { return Drop.Fossil; }
void SetFossil(bool value) { Drop.Fossil = value; }
bool HostStatus() { return Drop.HostStatus; }
void SetHostStatus(bool value) { Drop.HostStatus = value; }
bool CleanMode() { return Drop.CleanMode; }
void SetCleanMode(bool value) { Drop.CleanMode = value; }
bool RecordLoaded() { return Drop.RecordLoaded; }
void SetRecordLoaded(bool value) { Drop.RecordLoaded = value; }
int16_t EntryMinutes() { return Drop.EntryMinutes; }
void SetEntryMinutes(int16_t value) { Drop.EntryMinutes = value; }
