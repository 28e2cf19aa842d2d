// GLMR.DAT: who has entered the mansion today.
#pragma once

#include <string>

extern const char* const VisitFileName;  // "GLMR.DAT"

// True when the player entered today already; a first entry is recorded.
bool HasVisitedToday();
// Deletes the list when its date stamp is not today's.
void ExpireVisitFile();
// True when the visit name is listed; otherwise appends it and gives false.
bool FindOrAddVisitor();
// FindOrAddVisitor for a given visit name: one pass over the list.
bool FindOrAddVisitorNamed(const std::string& name);
// The player's name as shown, without colour codes.
std::string VisitName();
