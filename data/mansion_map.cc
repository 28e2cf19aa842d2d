#include "data/mansion_map.h"

#include <set>
#include <vector>

#include "door/door.h"
#include "host/colour_codes.h"

namespace {

constexpr char kExitLetters[6] = {'N', 'S', 'E', 'W', 'U', 'D'};

// A DOT string: quotes and backslashes escaped, the CP437 text as UTF-8.
std::string Quoted(const std::string& cp437) {
  std::string out = "\"";
  for (char ch : Cp437ToUtf8(cp437)) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// The name as the room's screen title shows it.
std::string ShownName(const std::string& name) { return DoorPlainText(TranslateColourCodes(name)); }

}  // namespace

std::string MansionDot(const MansionData& data) {
  const std::vector<bool> reachable = ReachableRooms(data);
  auto named = [&](int n) {
    auto it = data.Rooms.find(n);
    return it != data.Rooms.end() && !it->second.Name.empty();
  };
  // The rooms drawn: the entrance, every named room and every room an exit of a drawn
  // room leads to.
  std::set<int> drawn{1};
  for (const auto& [n, room] : data.Rooms)
    if (n > 0 && !room.Name.empty()) drawn.insert(n);
  std::vector<int> pending(drawn.begin(), drawn.end());
  while (!pending.empty()) {
    const int n = pending.back();
    pending.pop_back();
    auto it = data.Rooms.find(n);
    if (it == data.Rooms.end()) continue;
    for (int16_t exit : it->second.Exit)
      if (exit > 0 && drawn.insert(exit).second) pending.push_back(exit);
  }

  std::string dot = "digraph mansion {\n  node [shape=box];\n";
  for (int n : drawn) {
    const bool unreachable = size_t(n) >= reachable.size() || !reachable[size_t(n)];
    std::string label = std::to_string(n);
    std::string style;
    if (named(n)) {
      label += ": " + ShownName(data.Rooms.at(n).Name);
      if (unreachable) style = "dashed";
    } else {
      label += " (no name)";
      style = "dotted";
    }
    dot += "  " + std::to_string(n) + " [label=" + Quoted(label);
    if (unreachable) dot += ", class=\"unreachable\"";
    if (!style.empty()) dot += ", style=" + style;
    dot += "];\n";
  }
  for (int n : drawn) {
    auto it = data.Rooms.find(n);
    if (it == data.Rooms.end()) continue;
    for (int d = 0; d < 6; ++d) {
      const int16_t exit = it->second.Exit[size_t(d)];
      if (exit > 0)
        dot += "  " + std::to_string(n) + " -> " + std::to_string(exit) + " [label=\"" + kExitLetters[d] + "\"];\n";
    }
  }
  return dot + "}\n";
}
