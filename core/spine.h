// The program's spine: Main, the command words, opening the door, the exit hook.
#pragma once

// The program body; ends the process.
[[noreturn]] void Main();

// Acts on the first command word among the parameters (each action ends the
// program); returns when there is none.
void ScanCommandWords();

// Prepares and opens the door connection for a visit.
void DoorOpen();

// The program's exit procedure: saves the record and writes the drop file back.
void ExitHook();
