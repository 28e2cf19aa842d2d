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

// What the markup output reaches outside itself: the caller's link, the process's
// terminal, the run's mode, the limits and the key reader. The kit puts the real
// ones in place before main runs; tests put fakes here.
struct OutputPorts {
  void (*Remote)(std::string_view bytes);
  bool (*HasTerminal)();
  void (*Terminal)(std::string_view bytes);
  bool (*IsLocal)();
  bool (*IsActive)();
  void (*CheckLimits)();
  uint8_t (*ReadKey)();
  void (*Flushed)() = nullptr;  // what was gathered has been handed on (may be absent)
};
OutputPorts& OutputPortsInUse();  // until then: nothing beyond the screen model

// Sends what the markup output has gathered and not yet passed on (the exit path
// calls it before the link closes, so a text cut short by an ending is not lost).
void FlushMarkupOutput();

// Back to the start of a run: parser idle, colours 7 on 0, OutputTarget Both,
// nothing gathered, the local screen model blank.
void ResetRendererForTest();
