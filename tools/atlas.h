// The atlas: one self-contained HTML page of the whole mansion for a sysop to look
// over or put on the BBS's web site. No script and nothing from the network.
#pragma once

#include <string>

#include "data/mansion_text.h"

// Markup as HTML text: the 16 DOS colours as classes c0..c15 (foreground) and
// b0..b7 (background), the code page's glyphs as Unicode, lines wrapped at 80
// columns as a caller's screen wraps them; every character escaped.
std::string MarkupToHtml(const std::string& markup);

// Text in the code page, escaped for HTML (as UTF-8).
std::string HtmlText(const std::string& cp437);

// The page: the plan (planSvg, the SVG Graphviz drew, inline; its rooms link to
// their sections), one section per named room with its screen as a caller sees it
// and links along its exits and back to the plan, the ghosts, the unreachable rooms.
// The screens come from the renderer, which StartScreens has set up.
std::string AtlasPage(const MansionData& data, const std::string& planSvg);
