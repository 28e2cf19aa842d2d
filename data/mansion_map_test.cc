#include "data/mansion_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

MansionData Parse(const std::string& text) {
  MansionData data;
  MansionTextError error;
  EXPECT_TRUE(ParseMansionText(text, data, error)) << error.Line << ": " << error.Message;
  return data;
}

MansionData Starter() {
  std::ifstream in(std::string(GLMR_SOURCE_DIR) + "/mansion/starter.txt", std::ios::binary);
  return Parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The graph read back: room nodes (label, attributes, centre), floor clusters and edges.
struct Node {
  std::string Label, Attributes;
  double X = 0, Y = 0;
};
struct Edge {
  int From, To;
  std::string Label;
  bool TwoWay;
  std::vector<std::pair<double, double>> Route;  // the pos points of a routed line, else empty
};
struct Graph {
  std::map<int, Node> Nodes;
  std::map<std::string, std::set<int>> Clusters;
  std::vector<Edge> Edges;
};

Graph Read(const std::string& dot) {
  Graph g;
  const std::regex node(R"re(^\s+(\d+) \[label="((?:[^"\\]|\\.)*)"(.*), pos="([-\d.]+),([-\d.]+)"\];$)re");
  const std::regex edge(R"re(^  (\d+) -> (\d+) \[label="([^"]*)"(, dir=both)?(?:, pos="([^"]*)")?.*\];$)re");
  const std::regex cluster(R"re(^  subgraph (cluster_\w+) \{$)re");
  std::string current;
  for (size_t start = 0, end; (end = dot.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = dot.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, cluster)) {
      current = m[1];
    } else if (std::regex_match(line, m, node)) {
      g.Nodes[std::stoi(m[1])] = Node{m[2], m[3], std::stod(m[4]), std::stod(m[5])};
      g.Clusters[current].insert(std::stoi(m[1]));
    } else if (std::regex_match(line, m, edge)) {
      Edge e{std::stoi(m[1]), std::stoi(m[2]), m[3], m[4].matched, {}};
      const std::regex point(R"(([-\d.]+),([-\d.]+))");
      const std::string pos = m[5];
      for (auto it = std::sregex_iterator(pos.begin(), pos.end(), point); it != std::sregex_iterator(); ++it)
        if (it->position() == 0 || pos[size_t(it->position()) - 1] == ' ')  // not the s, and e, ends
          e.Route.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
      g.Edges.push_back(e);
    }
  }
  return g;
}

TEST(MansionMap, RoomsAndTheirLines) {
  const struct {
    const char* Name;
    const char* Text;
    std::vector<std::string> Nodes;  // "n label|attributes"
    std::vector<std::string> Edges;  // "from->to label" with "<>" for a two-way line
  } cases[] = {
      {"PassageIsOneLineAndTheOtherExitsArrows",
       "[room 1]\nname = Hall\nnorth = 2\nup = 2\nwest = 3\n[room 2]\nname = Attic\nsouth = 1\n"
       "[room 3]\nname = Cellar\n",
       {"1 1: Hall|", "2 2: Attic|", "3 3: Cellar|"},
       {"1<>2 N/S", "1->3 W", "1->2 U"}},
      {"ColourCodesRemovedQuotesEscaped", "[room 1]\nname = `8The \"Old\" `%Hall``\n",
       {"1 1: The \\\"Old\\\" Hall``|"}, {}},
      {"BoxAndAccentedLettersAsUtf8", "[room 1]\nname = Café ╔═╗ \\\\\n", {"1 1: Café ╔═╗ \\\\|"}, {}},
      {"LongNameOnTwoLines", "[room 1]\nname = The Very Long Hall of the Mirrors\n",
       {"1 1: The Very Long Hall\\nof the Mirrors|"}, {}},
      {"UnreachableNamedRoomIsDashedAndItsExitsShown",
       "[room 1]\nname = Hall\n[room 4]\nname = Hidden\nsouth = 1\n",
       {"1 1: Hall|", "4 4: Hidden|, class=\"unreachable\", style=dashed"}, {"4->1 S"}},
      {"UnnamedRoomsOnTheWayAreDotted",
       "[room 1]\neast = 5\n[room 5]\nline = dark\ndown = 6\nwest = 1\n[room 6]\nname = Crypt\n[room 7]\nline = unused\n",
       {"1 1 (no name)|, style=dotted", "5 5 (no name)|, style=dotted", "6 6: Crypt|"}, {"1<>5 E/W", "5->6 D"}},
      {"ExitFromAnUnreachableRoomToABlankOne", "[room 1]\nname = Hall\n[room 2]\nname = Far\nnorth = 9\n",
       {"1 1: Hall|", "2 2: Far|, class=\"unreachable\", style=dashed",
        "9 9 (no name)|, class=\"unreachable\", style=dotted"},
       {"2->9 N"}},
      {"RecordZeroIsNoRoom", "[room 0]\nname = zero\nnorth = 1\n[room 1]\nname = a\n", {"1 1: a|"}, {}},
      {"ExitToItselfIsAnArrow", "[room 1]\nname = Loop\nnorth = 1\nsouth = 1\n", {"1 1: Loop|"},
       {"1->1 N", "1->1 S"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Graph g = Read(MansionDot(Parse(c.Text)));
    std::vector<std::string> nodes, edges;
    for (const auto& [n, node] : g.Nodes) nodes.push_back(std::to_string(n) + " " + node.Label + "|" + node.Attributes);
    for (const Edge& e : g.Edges)
      edges.push_back(std::to_string(e.From) + (e.TwoWay ? "<>" : "->") + std::to_string(e.To) + " " + e.Label);
    EXPECT_EQ(nodes, c.Nodes);
    EXPECT_EQ(edges, c.Edges);
  }
}

// Two floors laid out as a true grid: on the ground a 3 x 2 block, rooms 1-3 in the
// south row from west to east and 4-6 north of them; upstairs 7 over 5, 8 east of 7.
const char kGrid[] =
    "[room 1]\nname = SW\nnorth = 4\neast = 2\n"
    "[room 2]\nname = S\nnorth = 5\neast = 3\nwest = 1\n"
    "[room 3]\nname = SE\nnorth = 6\nwest = 2\n"
    "[room 4]\nname = NW\nsouth = 1\neast = 5\n"
    "[room 5]\nname = N\nsouth = 2\neast = 6\nwest = 4\nup = 7\n"
    "[room 6]\nname = NE\nsouth = 3\nwest = 5\n"
    "[room 7]\nname = Up\neast = 8\ndown = 5\n"
    "[room 8]\nname = Up East\nwest = 7\n";

TEST(MansionMap, TrueGridSitsWhereItsExitsSay) {
  const MansionData grid = Parse(kGrid);
  const std::map<int, PlanPlace> expected = {{1, {0, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 2, 0}}, {4, {0, 0, 1}},
                                             {5, {0, 1, 1}}, {6, {0, 2, 1}}, {7, {1, 1, 1}}, {8, {1, 2, 1}}};
  EXPECT_EQ(PlanMansion(grid), expected);

  const Graph g = Read(MansionDot(grid));
  for (const auto& [n, room] : grid.Rooms) {
    const Node& at = g.Nodes.at(n);
    for (int d = 0; d < 4; ++d) {
      const int to = room.Exit[size_t(d)];
      if (to == 0) continue;
      const Node& there = g.Nodes.at(to);
      SCOPED_TRACE(std::to_string(n) + " exit " + std::to_string(d) + " to " + std::to_string(to));
      if (d == North) {
        EXPECT_TRUE(there.Y > at.Y && there.X == at.X);
      }
      if (d == South) {
        EXPECT_TRUE(there.Y < at.Y && there.X == at.X);
      }
      if (d == East) {
        EXPECT_TRUE(there.X > at.X && there.Y == at.Y);
      }
      if (d == West) {
        EXPECT_TRUE(there.X < at.X && there.Y == at.Y);
      }
    }
  }
  const std::map<std::string, std::set<int>> clusters = {{"cluster_floor_0", {1, 2, 3, 4, 5, 6}},
                                                         {"cluster_floor_1", {7, 8}}};
  EXPECT_EQ(g.Clusters, clusters);
  // Each floor framed: a node of class floor for each.
  const std::string dot = MansionDot(grid);
  EXPECT_NE(dot.find("floor_0 [label=\"Floor 0 (room 1)\", class=\"floor\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("floor_1 [label=\"Floor +1\", class=\"floor\""), std::string::npos) << dot;
  // Nine passages on the grid, one up the stairs: each one line, the stairs routed above the plan.
  ASSERT_EQ(g.Edges.size(), 9u);
  double highest = 0;
  for (const auto& [n, node] : g.Nodes) highest = std::max(highest, node.Y);
  for (const Edge& e : g.Edges) {
    EXPECT_TRUE(e.TwoWay) << e.From << "->" << e.To;
    if (e.Label == "U/D") {
      ASSERT_FALSE(e.Route.empty());
      double top = 0;
      for (const auto& p : e.Route) top = std::max(top, p.second);
      EXPECT_GT(top, highest + 50);
    } else {
      EXPECT_TRUE(e.Route.empty()) << e.Label;
    }
  }
}

TEST(MansionMap, TakenPlacesAndDisagreeingExitsGoToTheNearestFreePlace) {
  // Room 3 says it is north of 1, where 2 already is; 4 is reached by up and down
  // from the same room and stays on the first floor it was placed on.
  const MansionData data = Parse(
      "[room 1]\nname = A\nnorth = 2\neast = 3\nup = 4\n[room 2]\nname = B\n[room 3]\nname = C\nsouth = 1\n"
      "[room 4]\nname = D\ndown = 1\nnorth = 3\n[room 5]\nname = Lost\neast = 6\n[room 6]\nname = Lost too\nup = 7\n"
      "[room 7]\nname = Lost up\n");
  const std::map<int, PlanPlace> places = PlanMansion(data);
  const std::map<int, PlanPlace> expected = {{1, {0, 0, 0}},
                                             {2, {0, 0, 1}},
                                             {3, {0, 1, 0}},
                                             {4, {1, 0, 0}},
                                             {5, {UnreachableFloor, 0, 0}},
                                             {6, {UnreachableFloor, 1, 0}},
                                             {7, {UnreachableFloor, 1, 1}}};
  EXPECT_EQ(places, expected);

  // Room 5 wants the place east of 2, where 3 already is: it goes to the free one
  // nearest to it, north of 3.
  const MansionData taken =
      Parse("[room 1]\nname = A\nnorth = 2\neast = 4\n[room 2]\nname = B\neast = 3\n[room 3]\nname = C\n"
            "[room 4]\nname = D\nnorth = 5\n[room 5]\nname = E\n");
  EXPECT_EQ(PlanMansion(taken).at(5), (PlanPlace{0, 1, 2}));
}

// The corners of a room's box on the plan, as the graph sets it.
constexpr double kHalfWidth = 95, kHalfHeight = 22;

TEST(MansionMap, StarterMansionIsAPlanWithoutOverlapsOrCrossings) {
  const MansionData starter = Starter();
  const std::string dot = MansionDot(starter);
  const Graph g = Read(dot);
  size_t named = 0, twoWayExits = 0, oneWay = 0;
  for (const auto& [n, room] : starter.Rooms) {
    named += !room.Name.empty();
    for (int d = 0; d < 6; ++d) {
      const int to = room.Exit[size_t(d)];
      if (to <= 0) continue;
      const int opposite = d ^ 1;  // N S, E W, U D pair up
      if (to != n && starter.Rooms.count(to) && starter.Rooms.at(to).Exit[size_t(opposite)] == n) ++twoWayExits;
      else ++oneWay;
    }
  }
  EXPECT_EQ(g.Nodes.size(), named);
  size_t lines = 0, arrows = 0;
  for (const Edge& e : g.Edges) ++(e.TwoWay ? lines : arrows);
  EXPECT_EQ(lines, twoWayExits / 2);
  EXPECT_EQ(arrows, oneWay);
  EXPECT_EQ(lines, 29u);
  EXPECT_EQ(dot.find("unreachable"), std::string::npos);
  EXPECT_EQ(dot.find('`'), std::string::npos) << "colour codes are removed";

  // Clusters: the cellar, the ground floor with the conservatory north of the great
  // hall, the upper floor, the attic and the tower.
  EXPECT_EQ(g.Clusters.at("cluster_floor_m1"), (std::set<int>{8, 9, 10, 11, 12}));
  EXPECT_EQ(g.Clusters.at("cluster_floor_0"), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 23}));
  EXPECT_GT(g.Nodes.at(6).Y, g.Nodes.at(2).Y);
  EXPECT_EQ(g.Nodes.at(6).X, g.Nodes.at(2).X);

  // No two rooms overlap; no routed line passes through a room other than its ends.
  for (auto a = g.Nodes.begin(); a != g.Nodes.end(); ++a)
    for (auto b = std::next(a); b != g.Nodes.end(); ++b)
      EXPECT_FALSE(std::abs(a->second.X - b->second.X) < 2 * kHalfWidth &&
                   std::abs(a->second.Y - b->second.Y) < 2 * kHalfHeight)
          << a->first << " and " << b->first;
  for (const Edge& e : g.Edges)
    for (size_t i = 1; i < e.Route.size(); ++i) {
      const auto [x0, y0] = e.Route[i - 1];
      const auto [x1, y1] = e.Route[i];
      for (const auto& [n, room] : g.Nodes) {
        if (n == e.From || n == e.To) continue;
        const bool crosses = std::min(x0, x1) < room.X + kHalfWidth && std::max(x0, x1) > room.X - kHalfWidth &&
                             std::min(y0, y1) < room.Y + kHalfHeight && std::max(y0, y1) > room.Y - kHalfHeight;
        EXPECT_FALSE(crosses) << e.From << "->" << e.To << " through room " << n;
      }
    }
}

}  // namespace
