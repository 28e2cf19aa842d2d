// The caller's connection: choosing and opening the link from the settings, the
// state of the run with its caller, and whether the process's terminal is the
// local screen or the caller's line.
#pragma once

#include <memory>
#include <string>

#include "door/session/keys.h"

class Link;

// The caller's link; null in a local run, before DoorConnect and after LinkShutdown.
Link* CallerLink();

// Makes link the caller's: not gone, not shut down, its decoder fresh (see
// UseCallerLink, which also empties the output buffer).
void SetCallerLink(std::unique_ptr<Link> link);

// Opens the link the settings choose: null, with error set and what naming the
// device or handle, when it cannot be opened.
std::unique_ptr<Link> OpenChosenLink(int& error, std::string& what);

// The caller is (or, before DoorConnect, will be) on standard input/output.
bool CallerOnStdio();

// True when standard error may reach the caller, who must not see kit errors.
bool StderrIsCaller();

// DoorConnect has run.
bool DoorConnected();
void SetConnected();

// The caller is gone: nothing more is read from or written to the link.
bool CallerGone();
void SetCallerGone();

// The caller's keys are read: there is a caller not yet gone, and the door is
// active and not local.
bool RemoteInput();

// The decoder of the caller's bytes.
KeyDecoder& RemoteKeyDecoder();

// A forced ending is under way: its own wait is all the time left.
bool EndingInProgress();
void SetEndingStarted();

// The exit chain is closing the link (no more endings), and has closed it.
bool LinkClosing();
void SetLinkClosing();
bool LinkShutDown();
void SetLinkShutDown();

// The process's terminal is the local screen (opened in raw mode on first use)
// unless the caller is on it, or will be.
bool HasLocalTerminal();
