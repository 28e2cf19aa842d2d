// The README's demo command, started on a pseudo-terminal and played to the ghost as
// a newcomer would. The demo's own build step is skipped: it uses this build's programs.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

const char kKeys[6] = {'N', 'S', 'E', 'W', 'U', 'D'};

// A room name as the screen shows it: the host's colour-code pairs removed.
std::string Visible(const std::string& name) {
  const std::string codes = "1234567890!@#$%";
  std::string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '`' && i + 1 < name.size() && codes.find(name[i + 1]) != std::string::npos) {
      ++i;
      continue;
    }
    shown += name[i];
  }
  return shown;
}

// The keys of a shortest walk from one room to another.
std::string PathBetween(const std::map<int, RoomSpec>& rooms, int from, int to) {
  std::map<int, std::pair<int, char>> came;  // room -> (previous room, key)
  std::deque<int> queue{from};
  came[from] = {0, 0};
  while (!queue.empty()) {
    int at = queue.front();
    queue.pop_front();
    if (at == to) break;
    for (int d = 0; d < 6; ++d) {
      int next = rooms.at(at).Exits[d];
      if (next > 0 && rooms.count(next) && !came.count(next)) {
        came[next] = {at, kKeys[d]};
        queue.push_back(next);
      }
    }
  }
  std::string keys;
  if (!came.count(to)) return keys;
  for (int at = to; at != from; at = came.at(at).first) keys.insert(keys.begin(), came.at(at).second);
  return keys;
}

struct DemoRun {
  bool MetGhost = false;
  bool Beaten = false;
};

// One run of the demo: through the gate and the fight, then every room in turn until
// the ghost shows; its fruit is eaten.
DemoRun PlayOnce(const std::string& demoDir, std::string& failure) {
  DemoRun result;
  PtyOptions options;
  options.Argv = {"bash", std::string(GLMR_SOURCE_DIR) + "/demo"};
  options.Environment = {{"GLMR_DEMO_PREBUILT", std::string(GLMR_BINARY).substr(0, std::string(GLMR_BINARY).rfind('/'))},
                         {"GLMR_DEMO_DIR", demoDir}};
  PtySession session(options);
  auto fail = [&](const std::string& what) {
    failure = what + "\n" + session.ScreenDump();
    return result;
  };
  if (!session.WaitFor("Enter the gate or", 30s)) return fail("no gate");
  session.Type("E");
  if (!session.WaitFor("Fight or Run away scared!")) return fail("no challenge");
  session.Type("F");
  // Attack until the fight is decided; Enter is Attack and also ends each pause.
  bool decided = false;
  for (int round = 0; round < 400 && !decided; ++round) {
    session.Type("\r");
    decided = session.WaitFor(
        [](const VtermScreen& s) {
          return s.Contains("Enter your command") || s.Contains("You see a ghost floating") ||
                 s.Contains("You got beat by the skeleton");
        },
        200ms);
  }
  if (!decided) return fail("the fight never ended");
  if (session.Screen().Contains("You got beat by the skeleton")) {
    result.Beaten = true;
    session.Type("\r");
    session.WaitExit(10s);
    return result;
  }

  // The mansion as the demo installed it.
  std::map<int, RoomSpec> rooms;
  HostFixture reader("");
  const std::string mansion = reader.ReadFile(demoDir + "/mansion/MANSION.DAT").value_or("");
  for (size_t n = 1; (n + 1) * kRoomRecordSize <= mansion.size(); ++n) {
    RoomSpec room = DecodeRoom(std::string_view(mansion).substr(n * kRoomRecordSize, kRoomRecordSize));
    if (!room.Name.empty()) rooms[int(n)] = room;
  }
  if (!rooms.count(1)) return fail("the starter mansion has no room 1");
  std::vector<int> order;  // every named room reachable from room 1, by number
  for (const auto& [n, room] : rooms)
    if (n == 1 || !PathBetween(rooms, 1, n).empty()) order.push_back(n);

  int at = 1;
  for (int target : order) {
    if (session.Screen().Contains("You see a ghost floating")) break;
    for (char key : PathBetween(rooms, at, target)) {
      session.Type(std::string(1, key));
      for (int d = 0; d < 6; ++d)
        if (kKeys[d] == key) at = rooms.at(at).Exits[d];
      const std::string title = " Gloomry  Mansion - " + Visible(rooms.at(at).Name);
      if (!session.WaitFor([&](const VtermScreen& s) {
            return s.Row(2) == title &&
                   (s.Contains("Enter your command") || s.Contains("You see a ghost floating"));
          }))
        return fail("room " + std::to_string(at) + " did not show");
      if (session.Screen().Contains("You see a ghost floating")) break;
    }
  }
  if (!session.Screen().Contains("You see a ghost floating")) return fail("no ghost found");
  result.MetGhost = true;
  session.Type("C");
  if (!session.WaitFor("Will you eat it?")) return fail("no fruit");
  session.Type("Y");
  if (!session.WaitFor("Wondering what gift this ghost has given you!")) return fail("not eaten");
  session.Type("\r");
  if (!session.WaitFor("that over death!")) return fail("no departure");
  session.Type("\r");
  if (!session.WaitFor("Run ./demo again for a fresh demo.")) return fail("no summary");
  if (!session.Screen().Contains("The visit ended with exit status 0.")) return fail("bad status");
  for (int r = 1; r <= session.Screen().RowCount(); ++r) {
    const ScreenCell first = session.Screen().Cell(r, 1);
    if (session.Screen().Row(r).rfind("The visit ended", 0) == 0 && (first.Bold || first.Foreground != 7))
      return fail("the summary is still in the visit's colour");
  }
  if (!session.Screen().Contains("changes since")) return fail("no record changes shown");
  // The news as the game shows it: its colour codes turned into colours.
  if (!session.Screen().Contains("  Demo player has beaten the skeleton and entered the Gloomry Mansion."))
    return fail("no news");
  if (session.Screen().Contains("`0has") || session.Screen().Contains("`2-`0=")) return fail("raw colour codes");
  if (session.WaitExit(10s) != 0) return fail("the demo command failed");
  return result;
}

}  // namespace

TEST(Demo, NewcomerPlaysTheStarterMansionToTheGhost) {
  HostFixture scratch("");
  const std::string demoDir = scratch.Root() + "/demo-host";
  // A fair fight can be lost; the demo is simply run again, as a newcomer would.
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::string failure;
    DemoRun run = PlayOnce(demoDir, failure);
    ASSERT_EQ(failure, "");
    if (run.MetGhost) return;
    ASSERT_TRUE(run.Beaten);
  }
  FAIL() << "beaten by the skeleton six times in a row";
}
