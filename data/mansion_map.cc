#include "data/mansion_map.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>
#include <tuple>
#include <vector>

#include "door/door.h"
#include "host/colour_codes.h"

namespace {

constexpr char kExitLetters[6] = {'N', 'S', 'E', 'W', 'U', 'D'};
constexpr int kOpposite[6] = {South, North, West, East, Down, Up};
constexpr int kStepX[6] = {0, 0, 1, -1, 0, 0};
constexpr int kStepY[6] = {1, -1, 0, 0, 0, 0};
constexpr int kStepFloor[6] = {0, 0, 0, 0, 1, -1};

// The plan's measures in points: a grid cell, a room's box in it, the gap between
// floors, the space for a floor's title, and the lanes above the plan.
constexpr double kCellWidth = 230, kCellHeight = 100;
constexpr double kBoxWidth = 190, kBoxHeight = 44;
constexpr double kFloorGap = 70, kFloorTitle = 26, kLaneGap = 12, kArrow = 10;

// A DOT string: quotes and backslashes escaped, a line end as DOT's \n, the CP437
// text as UTF-8.
std::string Quoted(const std::string& cp437) {
  std::string out = "\"";
  for (char ch : Cp437ToUtf8(cp437)) {
    if (ch == '\n') {
      out += "\\n";
      continue;
    }
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// The name as the room's screen title shows it.
std::string ShownName(const std::string& name) { return DoorPlainText(TranslateColourCodes(name)); }

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Point(double x, double y) { return Number(x) + "," + Number(y); }

const RoomRecord* Find(const MansionData& data, int n) {
  auto it = data.Rooms.find(n);
  return it == data.Rooms.end() ? nullptr : &it->second;
}

// Room 1, every named room and every room an exit of a drawn room leads to.
std::set<int> DrawnRooms(const MansionData& data) {
  std::set<int> drawn{1};
  for (const auto& [n, room] : data.Rooms)
    if (n > 0 && !room.Name.empty()) drawn.insert(n);
  std::vector<int> pending(drawn.begin(), drawn.end());
  while (!pending.empty()) {
    const int n = pending.back();
    pending.pop_back();
    if (const RoomRecord* room = Find(data, n))
      for (int16_t exit : room->Exit)
        if (exit > 0 && drawn.insert(exit).second) pending.push_back(exit);
  }
  return drawn;
}

class Planner {
 public:
  explicit Planner(const MansionData& data) : data_(data) {}

  // Places seed near the wanted place and then every room its exits lead to.
  void Component(int seed, PlanPlace wanted) {
    std::deque<int> queue;
    Put(seed, wanted, queue);
    while (!queue.empty() || !vertical_.empty()) {
      if (queue.empty()) {
        const auto [n, place] = vertical_.front();
        vertical_.pop_front();
        if (!Placed(n)) Put(n, place, queue);
        continue;
      }
      const int n = queue.front();
      queue.pop_front();
      const RoomRecord* room = Find(data_, n);
      if (room == nullptr) continue;
      const PlanPlace at = places_.at(n);
      for (int d = 0; d < 6; ++d) {
        const int target = room->Exit[size_t(d)];
        if (target <= 0 || Placed(target)) continue;
        PlanPlace next{at.Floor, at.X + kStepX[d], at.Y + kStepY[d]};
        if (kStepFloor[d] == 0) {
          Put(target, next, queue);
        } else {
          // Another floor is placed once this floor is done; the unreachable group
          // keeps its rooms together.
          if (at.Floor != UnreachableFloor) next.Floor += kStepFloor[d];
          vertical_.push_back({target, next});
        }
      }
    }
  }

  bool Placed(int n) const { return places_.count(n) != 0; }
  const std::map<int, PlanPlace>& Places() const { return places_; }

 private:
  void Put(int n, PlanPlace wanted, std::deque<int>& queue) {
    const PlanPlace place = NearestFree(wanted);
    places_[n] = place;
    taken_.insert({place.Floor, place.X, place.Y});
    queue.push_back(n);
  }

  bool Free(const PlanPlace& p) const { return !taken_.count({p.Floor, p.X, p.Y}); }

  // The wanted place, or the free one closest to it (north first, then clockwise).
  PlanPlace NearestFree(PlanPlace wanted) const {
    if (Free(wanted)) return wanted;
    for (int r = 1;; ++r) {
      PlanPlace best;
      int bestDistance = INT_MAX;
      for (int dy = r; dy >= -r; --dy)
        for (int dx = -r; dx <= r; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          const PlanPlace p{wanted.Floor, wanted.X + dx, wanted.Y + dy};
          const int distance = dx * dx + dy * dy;
          if (distance < bestDistance && Free(p)) {
            best = p;
            bestDistance = distance;
          }
        }
      if (bestDistance != INT_MAX) return best;
    }
  }

  const MansionData& data_;
  std::map<int, PlanPlace> places_;
  std::set<std::tuple<int, int, int>> taken_;
  std::deque<std::pair<int, PlanPlace>> vertical_;
};

struct FloorBox {
  int MinX = INT_MAX, MaxX = INT_MIN, MinY = INT_MAX, MaxY = INT_MIN;
  double Left = 0;  // where its first column starts, in points
  std::vector<int> Rooms;
};

std::string FloorName(int floor) {
  if (floor == UnreachableFloor) return "Not reachable from room 1";
  if (floor == 0) return "Floor 0 (room 1)";
  return floor > 0 ? "Floor +" + std::to_string(floor) : "Floor " + std::to_string(floor);
}

std::string FloorId(int floor) {
  if (floor == UnreachableFloor) return "unreachable";
  return floor < 0 ? "floor_m" + std::to_string(-floor) : "floor_" + std::to_string(floor);
}

// Points of a polyline as the B-spline control points Graphviz takes in an edge's pos.
std::string SplineOf(const std::vector<std::pair<double, double>>& points) {
  std::string out = Point(points[0].first, points[0].second);
  for (size_t i = 1; i < points.size(); ++i) {
    const auto& a = points[i - 1];
    const auto& b = points[i];
    out += " " + Point(a.first, a.second) + " " + Point(b.first, b.second) + " " + Point(b.first, b.second);
  }
  return out;
}

}  // namespace

std::map<int, PlanPlace> PlanMansion(const MansionData& data) {
  const std::set<int> drawn = DrawnRooms(data);
  Planner planner(data);
  planner.Component(1, PlanPlace{});
  for (int n : drawn)
    if (!planner.Placed(n)) planner.Component(n, PlanPlace{UnreachableFloor, 0, 0});
  return planner.Places();
}

std::string MansionDot(const MansionData& data, bool roomLinks) {
  const std::vector<bool> reachable = ReachableRooms(data);
  const std::map<int, PlanPlace> places = PlanMansion(data);
  auto named = [&](int n) {
    const RoomRecord* room = Find(data, n);
    return room != nullptr && !room->Name.empty();
  };

  // The floors from the lowest up, left to right, the unreachable group last.
  std::map<int, FloorBox> floors;
  for (const auto& [n, p] : places) {
    FloorBox& box = floors[p.Floor];
    box.MinX = std::min(box.MinX, p.X);
    box.MaxX = std::max(box.MaxX, p.X);
    box.MinY = std::min(box.MinY, p.Y);
    box.MaxY = std::max(box.MaxY, p.Y);
    box.Rooms.push_back(n);
  }
  double left = 0;
  int top = INT_MIN;
  for (auto& [floor, box] : floors) {
    box.Left = left;
    left += (box.MaxX - box.MinX + 1) * kCellWidth + kFloorGap;
    top = std::max(top, box.MaxY);
  }
  auto centreX = [&](int n) {
    const PlanPlace& p = places.at(n);
    const FloorBox& box = floors.at(p.Floor);
    return box.Left + (p.X - box.MinX + 0.5) * kCellWidth;
  };
  auto centreY = [&](int n) { return (places.at(n).Y + 0.5) * kCellHeight; };
  const double planTop = (top + 1) * kCellHeight + kFloorTitle;

  std::string dot =
      "digraph mansion {\n"
      "  layout=neato;\n"
      "  graph [outputorder=nodesfirst, fontname=\"Helvetica\"];\n"
      "  node [shape=box, fontname=\"Helvetica\", fontsize=11, width=" + Number(kBoxWidth / 72) +
      ", height=" + Number(kBoxHeight / 72) + "];\n"
      "  edge [fontname=\"Helvetica\", fontsize=10, arrowsize=0.7];\n";
  // The frames first, so that they lie behind the rooms.
  for (const auto& [floor, box] : floors) {
    // Wider than its cells: the lines in the gap right of the last column stay inside.
    const double width = (box.MaxX - box.MinX + 1) * kCellWidth + 20;
    const double height = (box.MaxY - box.MinY + 1) * kCellHeight + kFloorTitle;
    const double x = box.Left + (box.MaxX - box.MinX + 1) * kCellWidth / 2;
    const double y = box.MinY * kCellHeight + height / 2;
    dot += "  " + FloorId(floor) + " [label=" + Quoted(FloorName(floor)) +
           ", class=\"floor\", shape=box, style=rounded, color=gray60, fontcolor=gray35, labelloc=t, "
           "fixedsize=true, width=" + Number(width / 72) + ", height=" + Number(height / 72) + ", pos=\"" +
           Point(x, y) + "\"];\n";
  }
  for (const auto& [floor, box] : floors) {
    dot += "  subgraph cluster_" + FloorId(floor) + " {\n    label=" + Quoted(FloorName(floor)) + ";\n";
    for (int n : box.Rooms) {
      const bool unreachable = size_t(n) >= reachable.size() || !reachable[size_t(n)];
      std::string label = std::to_string(n);
      std::string style;
      if (named(n)) {
        std::string name = ShownName(data.Rooms.at(n).Name);
        // A long name goes on a second line at the space nearest its middle.
        const size_t cut = name.size() > 24 ? name.rfind(' ', name.size() / 2 + 4) : std::string::npos;
        label += ": " + (cut == std::string::npos || cut == 0 ? name : name.substr(0, cut) + "\n" + name.substr(cut + 1));
        if (unreachable) style = "dashed";
      } else {
        label += " (no name)";
        style = "dotted";
      }
      dot += "    " + std::to_string(n) + " [label=" + Quoted(label);
      if (unreachable) dot += ", class=\"unreachable\"";
      if (!style.empty()) dot += ", style=" + style;
      if (roomLinks && named(n)) dot += ", URL=\"#room-" + std::to_string(n) + "\"";
      dot += ", pos=\"" + Point(centreX(n), centreY(n)) + "\"];\n";
    }
    dot += "  }\n";
  }

  // A passage is an exit and the opposite exit back: one line. Exits to the next
  // place on the grid go straight; the others run to the gap right of their room,
  // up to a lane of their own above the plan, across, and down beside the target.
  std::set<std::pair<int, int>> done;  // (room, direction) already drawn
  std::map<int, int> leaving;          // routed lines at each room so far
  int lane = 0;
  for (const auto& [n, place] : places) {
    const RoomRecord* room = Find(data, n);
    if (room == nullptr) continue;
    for (int d = 0; d < 6; ++d) {
      const int target = room->Exit[size_t(d)];
      if (target <= 0 || done.count({n, d})) continue;
      done.insert({n, d});
      const RoomRecord* back = Find(data, target);
      const bool twoWay = back != nullptr && target != n && back->Exit[size_t(kOpposite[d])] == n;
      std::string label(1, kExitLetters[d]);
      if (twoWay) {
        done.insert({target, kOpposite[d]});
        label = label + "/" + kExitLetters[kOpposite[d]];
      }
      const PlanPlace& to = places.at(target);
      const bool straight = kStepFloor[d] == 0 && to.Floor == place.Floor && to.X == place.X + kStepX[d] &&
                            to.Y == place.Y + kStepY[d];
      dot += "  " + std::to_string(n) + " -> " + std::to_string(target) + " [label=\"" + label + "\"";
      if (twoWay) dot += ", dir=both";
      const double x0 = centreX(n), y0 = centreY(n), x1 = centreX(target), y1 = centreY(target);
      if (straight) {
        const double lx = (x0 + x1) / 2 + (kStepX[d] == 0 ? 14 : 0), ly = (y0 + y1) / 2 + (kStepY[d] == 0 ? 8 : 0);
        dot += ", lp=\"" + Point(lx, ly) + "\"";
      } else {
        // Each routed line keeps apart from the others at its ends and in its lane.
        const double a = x0 - kBoxWidth / 2 + 30 + 22 * (leaving[n]++ % 6);
        const double b = x1 - kBoxWidth / 2 + 30 + 22 * (leaving[target]++ % 6);
        const double laneY = planTop + kLaneGap * ++lane;
        const double gapA = x0 + kCellWidth / 2 - 4 * (lane % 4), gapB = x1 + kCellWidth / 2 - 4 * (lane % 4);
        const double rowA = y0 + kCellHeight / 2 - 3 * (lane % 5), rowB = y1 + kCellHeight / 2 - 3 * (lane % 5);
        const double topA = y0 + kBoxHeight / 2, topB = y1 + kBoxHeight / 2;
        std::vector<std::pair<double, double>> path = {
            {a, topA + (twoWay ? kArrow : 0)}, {a, rowA}, {gapA, rowA}, {gapA, laneY},
            {gapB, laneY}, {gapB, rowB},       {b, rowB}, {b, topB + kArrow}};
        dot += ", pos=\"";
        if (twoWay) dot += "s," + Point(a, topA) + " ";
        dot += "e," + Point(b, topB) + " " + SplineOf(path) + "\"";
        dot += ", lp=\"" + Point((gapA + gapB) / 2, laneY + 6) + "\"";
      }
      dot += "];\n";
    }
  }
  return dot + "}\n";
}
