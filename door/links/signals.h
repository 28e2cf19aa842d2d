// The termination signals (SIGHUP, SIGTERM, SIGINT): their handlers only set a
// flag and wake the kit's waits through a pipe, so a signal arriving just before a
// poll is not missed.
#pragma once

// Installs the handlers once; SIGPIPE and SIGXFSZ are ignored (the failed write
// reports them).
void InstallSignalHandling();

// A termination signal has arrived during this run.
bool TerminationSignalled();

// The read end of the wake-up pipe, to poll for POLLIN; -1 before installing.
int SignalWakeFd();

// Empties the wake-up pipe, so the next poll waits for a new signal.
void DrainSignalWake();

// Waits this many seconds without using the processor; a termination signal that
// arrived since the wake-up pipe was last emptied cuts it short.
void PauseForEnding(int seconds);
