#include "data/mansion_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

MansionData Parse(const std::string& text) {
  MansionData data;
  MansionTextError error;
  EXPECT_TRUE(ParseMansionText(text, data, error)) << error.Line << ": " << error.Message;
  return data;
}

TEST(MansionMap, NodesEdgesAndUnreachableRooms) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Dot;  // between the header lines and the closing brace
  } cases[] = {
      {"ExitsInKeyOrder",
       "[room 1]\nname = Hall\nnorth = 2\nup = 2\nwest = 3\n[room 2]\nname = Attic\nsouth = 1\n"
       "[room 3]\nname = Cellar\n",
       "  1 [label=\"1: Hall\"];\n  2 [label=\"2: Attic\"];\n  3 [label=\"3: Cellar\"];\n"
       "  1 -> 2 [label=\"N\"];\n  1 -> 3 [label=\"W\"];\n  1 -> 2 [label=\"U\"];\n"
       "  2 -> 1 [label=\"S\"];\n"},
      {"ColourCodesRemovedQuotesEscaped",
       "[room 1]\nname = `8The \"Old\" `%Hall``\n",
       "  1 [label=\"1: The \\\"Old\\\" Hall``\"];\n"},
      {"BoxAndAccentedLettersAsUtf8",
       "[room 1]\nname = Café ╔═╗ \\\\\n",
       "  1 [label=\"1: Café ╔═╗ \\\\\"];\n"},
      {"UnreachableNamedRoomIsDashedAndItsExitsShown",
       "[room 1]\nname = Hall\n[room 4]\nname = Hidden\nsouth = 1\n",
       "  1 [label=\"1: Hall\"];\n  4 [label=\"4: Hidden\", class=\"unreachable\", style=dashed];\n"
       "  4 -> 1 [label=\"S\"];\n"},
      {"UnnamedRoomsOnTheWayAreDotted",
       "[room 1]\neast = 5\n[room 5]\nline = dark\ndown = 6\n[room 6]\nname = Crypt\n[room 7]\nline = unused\n",
       "  1 [label=\"1 (no name)\", style=dotted];\n  5 [label=\"5 (no name)\", style=dotted];\n"
       "  6 [label=\"6: Crypt\"];\n  1 -> 5 [label=\"E\"];\n  5 -> 6 [label=\"D\"];\n"},
      {"ExitFromAnUnreachableRoomToABlankOne",
       "[room 1]\nname = Hall\n[room 2]\nname = Far\nnorth = 9\n",
       "  1 [label=\"1: Hall\"];\n  2 [label=\"2: Far\", class=\"unreachable\", style=dashed];\n"
       "  9 [label=\"9 (no name)\", class=\"unreachable\", style=dotted];\n  2 -> 9 [label=\"N\"];\n"},
      {"RecordZeroIsNoRoom", "[room 0]\nname = zero\nnorth = 1\n[room 1]\nname = a\n",
       "  1 [label=\"1: a\"];\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MansionDot(Parse(c.Text)), std::string("digraph mansion {\n  node [shape=box];\n") + c.Dot + "}\n");
  }
}

TEST(MansionMap, StarterMansionHasEveryRoomAndNoUnreachable) {
  std::ifstream in(std::string(GLMR_SOURCE_DIR) + "/mansion/starter.txt", std::ios::binary);
  const MansionData starter = Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  const std::string dot = MansionDot(starter);
  size_t nodes = 0, edges = 0, exits = 0;
  for (size_t start = 0, end; (end = dot.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = dot.substr(start, end - start);
    if (line.find(" [label=") == std::string::npos) continue;
    ++(line.find(" -> ") != std::string::npos ? edges : nodes);
  }
  for (const auto& [n, room] : starter.Rooms)
    for (int16_t exit : room.Exit) exits += exit > 0;
  size_t named = 0;
  for (const auto& [n, room] : starter.Rooms) named += !room.Name.empty();
  EXPECT_EQ(nodes, named);
  EXPECT_EQ(edges, exits);
  EXPECT_EQ(dot.find("unreachable"), std::string::npos);
  EXPECT_EQ(dot.find('`'), std::string::npos) << "colour codes are removed";
}

}  // namespace
