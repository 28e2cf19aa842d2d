// Plumbing inside the kit between the markup output, the local screen and the
// caller's link. Not for use outside door/.
#pragma once

#include <cstdint>
#include <string_view>

class ScreenModel;

// The model of the 80 x 25 local screen that follows every byte sent to the local side.
ScreenModel& LocalScreen();

// Sends bytes to the local side: the screen model and, when there is one, the
// process's terminal.
void LocalSend(std::string_view bytes);

// Buffers bytes for the caller. Does nothing in a local run or once the caller is gone.
void RemoteSend(std::string_view bytes);

// Before each plain character written while the door is active: the time limit and,
// for a remote caller, the carrier. May take a forced ending. The clock is read at
// the first check after a flush of the output, so once per text written.
void DoorCheckLimits();

// The markup output has handed on what it gathered: the next limit check reads
// the clock afresh.
void DoorOutputFlushed();

// The process's terminal as the local screen. Opened (raw mode) on first use when
// standard input/output is a terminal that is not the caller's link.
bool HasLocalTerminal();
void LocalTerminalWrite(std::string_view bytes);  // CP437; translated for a UTF-8 locale
void LocalTerminalFlush();

// True when standard error may reach the caller, who must not see kit errors.
bool StderrIsCaller();

// The kit's part of the exit chain: flushes, restores every terminal it changed and
// closes the link.
void LinkShutdown();

// What the markup output reaches outside itself: the caller's link, the process's
// terminal, the run's mode, the limits and the key reader. Tests put fakes here.
struct OutputPorts {
  void (*Remote)(std::string_view bytes);
  bool (*HasTerminal)();
  void (*Terminal)(std::string_view bytes);
  bool (*IsLocal)();
  bool (*IsActive)();
  void (*CheckLimits)();
  uint8_t (*ReadKey)();
};
OutputPorts& OutputPortsInUse();  // starts as RealOutputPorts()
OutputPorts RealOutputPorts();

// Sends what the markup output has gathered and not yet passed on (the exit path
// calls it before the link closes, so a text cut short by an ending is not lost).
void FlushMarkupOutput();

// Back to the start of a run: parser idle, colours 7 on 0, OutputTarget Both,
// nothing gathered, the local screen model blank.
void ResetRendererForTest();
