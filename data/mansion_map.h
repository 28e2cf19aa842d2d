// The mansion as a Graphviz graph, for sysops to see the rooms and exits they built.
#pragma once

#include <string>

#include "data/mansion_text.h"

// A DOT digraph: one node per named room, labelled with its number and its name as
// the screen shows it (colour codes removed); one edge per exit above 0, labelled with
// its key (N S E W U D). A room an exit leads to that has no name is drawn dotted;
// rooms no walk from room 1 reaches carry class="unreachable" and are drawn dashed.
std::string MansionDot(const MansionData& data);
