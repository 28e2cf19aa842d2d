// Graphviz's dot program, run to lay out and draw a graph.
#pragma once

#include <string>

// How a drawing went.
enum class DotResult { Drawn, NotInstalled, Failed };

// Feeds the DOT text to `dot -Kneato -n2 -Tsvg` (found on PATH: the positions in
// the graph are kept) and gives back the SVG it writes. On NotInstalled or Failed, reason says why.
DotResult RenderSvg(const std::string& dot, std::string& svg, std::string& reason);
