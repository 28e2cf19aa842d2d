// Raw mode for a terminal device (the caller's serial line or pseudo-terminal,
// the local console): saved first, restored at every ending.
#pragma once

#include <termios.h>

// The settings a terminal had before the kit changed them.
struct SavedTerminal {
  int Fd = -1;
  bool Saved = false;
  termios Mode{};
};

// Puts fd in raw mode (no echo, no line editing, no CR/LF translation either way,
// 8-bit clean), keeping its old settings in saved. False when fd is no terminal.
bool MakeRaw(int fd, SavedTerminal& saved);

// Puts the saved settings back (once); nothing when none were saved.
void RestoreTerminal(SavedTerminal& saved);

// Both descriptors are the same open file or device.
bool SameFile(int a, int b);

// Waits up to timeoutMs for room to write on fd (a terminal that said EAGAIN).
void AwaitRoomToWrite(int fd, int timeoutMs);
