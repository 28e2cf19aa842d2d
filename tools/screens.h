// The screens a caller sees, shown outside a visit by the module's own renderer and
// colour codes: a room as a caller walks into it, a ghost as the encounter names it.
#pragma once

#include <string>
#include <vector>

#include "data/mansion_text.h"

// The name the room prompt shows in place of the player's.
extern const char* const SampleCallerName;

// Sets the renderer up as a local visit with colour has it. toScreen false keeps
// the local terminal out of it for the run (the screens are only gathered).
void StartScreens(bool toScreen);

// Renders the screen of room n as a caller who walks in from another room gets it
// (the exit prompt before it leaves the colour of `0), the prompt with the sample
// name last; to the local terminal when there is one. Gives the markup the renderer
// read, with CR LF line ends.
std::string RenderRoomScreen(const RoomRecord& room);

// Renders the encounter's title screen of a ghost, as the caller who captures it
// sees it (after the question that ends in `0). Gives the markup, as above.
std::string RenderGhostScreen(const GhostRecord& ghost);

// Renders a line of the tool's own through the same renderer; gives its markup.
std::string RenderLine(const std::string& markup);

// What the gift of a ghost does to the player, in the words of the gift table:
// the field changed and by how much, or the flag set.
std::string GiftWords(const GhostRecord& ghost);

// What a visit's draws choose among, the same for every ghost: the named ghosts and
// rooms they may draw, and the named rooms among those that no walk from room 1 finds.
struct GhostDraws {
  int Ghosts = 0;
  int Rooms = 0;
  std::vector<int> Lost;
};
GhostDraws GhostDrawsOf(const MansionData& data);

// Where and how often ghost n may appear in a visit of this mansion.
std::string GhostWhere(const MansionData& data, const GhostDraws& draws, int n);

// Ends the screens on the terminal: the colour reset and a line end, sent after
// the screen's own bytes so the shell's prompt that follows starts clean.
void EndScreens();

// Markup as plain text (UTF-8, LF line ends).
std::string PlainScreen(const std::string& markup);
