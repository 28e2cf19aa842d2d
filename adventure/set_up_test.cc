// Whether the mansion's draws can end, on files made in a temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "door/door.h"
#include "door/screen/io.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh directory of its own, the data files' home.
class SetUpFiles : public ::testing::Test {
 protected:
  ScratchDir scratch_{"glmr-setup", ScratchDir::Enter};

  // A ghost file of slots records with the given records named.
  static void WriteGhosts(int slots, const std::vector<int>& named) {
    std::string bytes(static_cast<size_t>(slots) * GhostRecordSize, '\0');
    for (int n : named) {
      GhostRecord g{"Ghost " + std::to_string(n), 3, 7};
      EncodeGhost(g, reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(n) * GhostRecordSize]));
    }
    std::ofstream(GhostFileName, std::ios::binary) << bytes;
  }
  static void WriteRooms(int slots, const std::vector<int>& named) {
    std::string bytes(static_cast<size_t>(slots) * RoomRecordSize, '\0');
    for (int n : named) {
      RoomRecord r;
      r.Name = "Room " + std::to_string(n);
      EncodeRoom(r, reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(n) * RoomRecordSize]));
    }
    std::ofstream(RoomFileName, std::ios::binary) << bytes;
  }
};

TEST_F(SetUpFiles, GhostDrawEndsOnlyWithANamedGhostAmongOneToAThousand) {
  const struct { const char* Name; std::vector<int> Named; bool Expected; } cases[] = {
      {"blank", {}, false},          {"first", {1}, true},       {"last_drawn", {1000}, true},
      {"never_drawn", {1001}, false}, {"record_zero", {0}, false}, {"middle", {0, 500, 1001}, true},
  };
  for (const auto& c : cases) {
    WriteGhosts(1002, c.Named);
    EXPECT_EQ(MansionHasNamedGhost(), c.Expected) << c.Name;
  }
}

TEST_F(SetUpFiles, RoomDrawEndsOnlyWithANamedRoomAmongOneTo499) {
  const struct { const char* Name; std::vector<int> Named; bool Expected; } cases[] = {
      {"blank", {}, false},         {"first", {1}, true},        {"last_drawn", {499}, true},
      {"never_drawn", {500}, false}, {"record_zero", {0}, false},
  };
  for (const auto& c : cases) {
    WriteRooms(501, c.Named);
    EXPECT_EQ(MansionHasNamedRoom(), c.Expected) << c.Name;
  }
}

TEST_F(SetUpFiles, ShortFileWithANamedRecordIsDrawnFrom) {
  WriteGhosts(10, {4});
  WriteRooms(3, {2});
  EXPECT_TRUE(MansionHasNamedGhost());
  EXPECT_TRUE(MansionHasNamedRoom());
}

TEST_F(SetUpFiles, ShortBlankOrMissingFileFailsAsItsReadsWould) {
  WriteGhosts(10, {});
  EXPECT_EXIT(MansionHasNamedGhost(), ::testing::ExitedWithCode(100), "");
  WriteRooms(1, {});
  EXPECT_EXIT(MansionHasNamedRoom(), ::testing::ExitedWithCode(100), "");
  fs::remove(GhostFileName);
  EXPECT_EXIT(MansionHasNamedGhost(), ::testing::ExitedWithCode(2), "");
}

}  // namespace

namespace {

// What the set-up writes goes nowhere; the door is active as in a visit.
const OutputPorts kQuietPorts{
    [](std::string_view) {}, [] { return false; }, [](std::string_view) {}, [] { return true; },
    [] { return true; },     [] {},               []() -> uint8_t { return 13; },
};

// The quiet ports for a scope, given back also when an assertion leaves it early.
struct QuietOutput {
  const OutputPorts Saved = OutputPortsInUse();
  QuietOutput() { OutputPortsInUse() = kQuietPorts; }
  ~QuietOutput() {
    OutputPortsInUse() = Saved;
    ResetRendererForTest();
  }
};

}  // namespace

TEST_F(SetUpFiles, NamesAreReadForEveryWholeRecord) {
  // A length byte past the capacity still names the record; a partial record is no record.
  std::string bytes(4 * GhostRecordSize + 10, '\0');
  bytes[1 * GhostRecordSize] = 3;
  bytes[3 * GhostRecordSize] = char(200);
  bytes[4 * GhostRecordSize] = 5;  // in the partial tail
  std::ofstream(GhostFileName, std::ios::binary) << bytes;
  EXPECT_EQ(NamedGhosts(), (std::vector<bool>{false, true, false, true}));
  WriteRooms(3, {2});
  EXPECT_EQ(NamedRooms(), (std::vector<bool>{false, false, true}));
}

TEST_F(SetUpFiles, DrawsKeepTheOddsAndLoadTheKeptRecords) {
  // Two named ghosts and two named rooms: every set-up keeps one of them, loaded
  // into the target buffers, and each is kept about half of the time.
  WriteGhosts(1002, {5, 1000});
  WriteRooms(501, {1, 250});
  std::map<std::string, int> ghosts;
  std::map<int, int> rooms;
  constexpr int kRuns = 400;
  {
    QuietOutput quiet;
    for (int i = 0; i < kRuns; ++i) {
      ASSERT_TRUE(SetUpMansion());
      ++ghosts[TargetGhost.Name];
      ++rooms[GhostRoom];
      EXPECT_EQ(TargetRoom.Name, "Room " + std::to_string(GhostRoom));
    }
  }
  ASSERT_EQ(ghosts.size(), 2u);
  ASSERT_EQ(rooms.size(), 2u);
  // Binomial(400, 1/2): outside 140..260 once in about 10^9 runs.
  for (const auto& [name, count] : ghosts) {
    EXPECT_TRUE(name == "Ghost 5" || name == "Ghost 1000") << name;
    EXPECT_TRUE(count > 140 && count < 260) << name << ": " << count;
  }
  for (const auto& [room, count] : rooms) {
    EXPECT_TRUE(room == 1 || room == 250) << room;
    EXPECT_TRUE(count > 140 && count < 260) << room << ": " << count;
  }
}
