// The atlas: one self-contained HTML page of the whole mansion for a sysop to look
// over or put on the BBS's web site. No script and nothing from the network.
#pragma once

#include <string>

#include "data/mansion_text.h"

// The page: the plan (planSvg, the SVG Graphviz drew, inline; its rooms link to
// their sections), one section per named room with its screen as a caller sees it
// and links along its exits and back to the plan, the ghosts, the unreachable rooms.
// The screens come from the renderer, which StartScreens has set up.
std::string AtlasPage(const MansionData& data, const std::string& planSvg);
