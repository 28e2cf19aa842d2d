// Plumbing inside the kit between the markup output, the local screen and the
// caller's link. Not for use outside door/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ScreenModel;

// The model of the 80 x 25 local screen that follows every byte sent to the local side.
ScreenModel& LocalScreen();

// Sends bytes to the local side: the screen model and, when there is one, the
// process's terminal.
void LocalSend(std::string_view bytes);

// What the markup output reaches outside itself, all of it the session's, which
// lies above the screen and writes through it. DoorInstallKit puts the session's in
// place; tests put fakes here.
struct OutputPorts {
  // The caller's bytes: the session buffers them and sends them on its link.
  void (*Remote)(std::string_view bytes);
  // Whether the process's terminal is the local screen (it may be the caller's line).
  bool (*HasTerminal)();
  // The local screen's bytes for that terminal.
  void (*Terminal)(std::string_view bytes);
  // A local run (no caller) and an active door (limits apply): the session's state.
  bool (*IsLocal)();
  bool (*IsActive)();
  // Before each character written: the time limit and the carrier, which may end the visit.
  void (*CheckLimits)();
  // The pause's key, read as the program reads one (the session's key wait).
  uint8_t (*ReadKey)();
  // What was gathered has been handed on (may be absent): the limit checks read the clock afresh.
  void (*Flushed)() = nullptr;
};
OutputPorts& OutputPortsInUse();  // until then: nothing beyond the screen model

// Sends what the markup output has gathered and not yet passed on (the exit path
// calls it before the link closes, so a text cut short by an ending is not lost).
void FlushMarkupOutput();

// Back to the start of a run: parser idle, colours 7 on 0, OutputTarget Both,
// nothing gathered, the local screen model blank.
void ResetRendererForTest();
