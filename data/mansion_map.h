// The mansion as a Graphviz graph, for sysops to see the rooms and exits they built:
// a floor plan with fixed positions, drawn by Graphviz's neato (-n2).
#pragma once

#include <climits>
#include <map>
#include <string>

#include "data/mansion_text.h"

// Where a room sits on the plan: its floor (0 for room 1's, up +1, down -1) and its
// place on that floor's compass grid (x grows to the east, y to the north).
struct PlanPlace {
  int Floor = 0;
  int X = 0;
  int Y = 0;
  bool operator==(const PlanPlace&) const = default;
};

// The floor of the rooms no walk from room 1 reaches: a group of their own, drawn last.
constexpr int UnreachableFloor = INT_MAX;

// The places of the rooms drawn (room 1, every named room and every room an exit of
// a drawn room leads to). A walk from room 1 places each room by the exit that first
// reaches it, the exits on a floor before those up and down; a room whose place is
// taken goes to the nearest free place, and exits that disagree with the grid leave
// it where it is. The unreachable rooms are placed likewise, in their own group.
std::map<int, PlanPlace> PlanMansion(const MansionData& data);

// A DOT digraph for `neato -n2`: one node per drawn room at its place, labelled with
// its number and its name as the screen shows it (colour codes removed), one framed
// group per floor (a node of class "floor" behind the rooms, the DOT's cluster per
// floor), a two-way passage as one line with both keys ("N/S"), a one-way exit as an
// arrow with its key. Exits between floors, and others that do not lead to the next
// place on the grid, run through the gaps between rooms and above the plan, so they
// cross no room. A room an exit leads to that has no name is drawn dotted; rooms no
// walk from room 1 reaches carry class="unreachable" and are drawn dashed. With
// roomLinks, each named room links to "#room-N".
std::string MansionDot(const MansionData& data, bool roomLinks = false);
