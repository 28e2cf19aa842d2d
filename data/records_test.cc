/*
 * Checks the record codecs byte by byte, then the file operations on real files in a scratch
 * directory. The codec tests need no files: they look at fixed offsets in a byte array and decode
 * it again. The RecordFiles tests work through the program's global buffers, so what a buffer held
 * before a load matters to them. Operations that end the process run in a child, and its exit code
 * is the result checked.
 */
#include "data/records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/without_root.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh temporary directory made current, as the program's
// own directory is during play.
class RecordFiles : public ::testing::Test {
 protected:
  // The heap buffers are global and outlive a test, so each test gets new blank ones; TargetRoom
  // and TargetGhost are not reset here.
  void SetUp() override {
    RoomBuffer = std::make_unique<RoomRecord>();
    GhostBuffer = std::make_unique<GhostRecord>();
  }
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  ScratchDir scratch_{"glmr-records", ScratchDir::Enter};
};

std::vector<uint8_t> EncodedRoom(const RoomRecord& room) {
  // The 0xEE fill exposes a byte the encoder leaves unwritten, since the tests expect zeros behind
  // the text.
  std::vector<uint8_t> bytes(RoomRecordSize, 0xEE);
  EncodeRoom(room, bytes.data());
  return bytes;
}

TEST(RoomCodec, FieldsLieAtTheirOffsets) {
  RoomRecord room;
  room.Name = "`0Hall";
  room.Description[0] = "one";
  room.Description[5] = "six";
  room.Exit = {2, -1, 300, 0, 32767, -32768};
  std::vector<uint8_t> b = EncodedRoom(room);
  EXPECT_EQ(b[0], 6);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 7), "`0Hall");
  EXPECT_EQ(b[41], 3);
  EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 45), "one");
  EXPECT_EQ(b[122], 0);
  EXPECT_EQ(b[446], 3);
  EXPECT_EQ(std::string(b.begin() + 447, b.begin() + 450), "six");
  // Each pair is low byte, high byte: 300 is 0x012C and so 0x2C, 0x01; -32768 is 0x8000 and so
  // 0x00, 0x80.
  const int exits[6][2] = {{2, 0}, {0xFF, 0xFF}, {0x2C, 0x01}, {0, 0}, {0xFF, 0x7F}, {0x00, 0x80}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(b[527 + 2 * i], exits[i][0]) << i;
    EXPECT_EQ(b[528 + 2 * i], exits[i][1]) << i;
  }
  RoomRecord back;
  DecodeRoom(b.data(), back);
  EXPECT_EQ(back.Name, room.Name);
  EXPECT_EQ(back.Description, room.Description);
  EXPECT_EQ(back.Exit, room.Exit);
}

TEST(RoomCodec, EncodingZeroesBehindTheTextAndCutsAtCapacity) {
  RoomRecord room;
  room.Name = std::string(45, 'N');
  room.Description[2] = std::string(90, 'd');
  room.Description[3] = "ab";
  std::vector<uint8_t> b = EncodedRoom(room);
  EXPECT_EQ(b[0], 40);
  EXPECT_EQ(b[203], 80);
  EXPECT_EQ(b[284], 2);
  // Description[3] starts at 284 and its two letters lie at 285 and 286, so zeros must run from
  // 287 to 364, up to the next length byte. The unset Description[1], with its text at 123 to 202,
  // must be zero too.
  for (size_t i = 287; i < 365; ++i) ASSERT_EQ(b[i], 0) << i;
  for (size_t i = 123; i < 203; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(RoomCodec, LengthAboveCapacityReadsAsCapacity) {
  struct Case {
    uint8_t length;
    size_t expected;
  };
  const Case cases[] = {{0, 0}, {40, 40}, {41, 40}, {80, 40}, {255, 40}};
  for (const Case& c : cases) {
    // The filler differs from the 0xFF put at 41, right behind the name's last position at 40, so
    // a name that read too far would contain 0xFF.
    std::vector<uint8_t> b(RoomRecordSize, 'x');
    b[0] = c.length;
    b[41] = 0xFF;  // description line 1 claims 255 characters
    b[446] = 81;
    RoomRecord room;
    DecodeRoom(b.data(), room);
    EXPECT_EQ(room.Name.size(), c.expected) << int(c.length);
    EXPECT_EQ(room.Description[0].size(), 80u);
    EXPECT_EQ(room.Description[5].size(), 80u);
    EXPECT_EQ(room.Name.find('\xFF'), std::string::npos) << "read into the next field";
  }
}

TEST(RoomCodec, ShortenedStringReadsBackAsTheNewValueOnly) {
  std::vector<uint8_t> b(RoomRecordSize, 0);
  RoomRecord room;
  room.Name = "The Long Gallery of Portraits";
  EncodeRoom(room, b.data());
  b[0] = 4;  // an editor that rewrote only the length byte
  // Bytes 5 to 29 still hold the rest of the old name; the length byte alone decides how much is
  // text.
  DecodeRoom(b.data(), room);
  EXPECT_EQ(room.Name, "The ");
}

TEST(GhostCodec, FieldsAndEdgeValues) {
  struct Case {
    uint8_t gift;
    int16_t times;
    uint8_t lo, hi;
  };
  const Case cases[] = {{0, 0, 0, 0}, {255, -1, 0xFF, 0xFF}, {16, 25, 25, 0},
                        {18, -32768, 0x00, 0x80}, {1, 32767, 0xFF, 0x7F}};
  for (const Case& c : cases) {
    GhostRecord ghost{"Lady `#Grey", c.gift, c.times};
    uint8_t b[GhostRecordSize];
    std::memset(b, 0xEE, sizeof b);
    EncodeGhost(ghost, b);
    EXPECT_EQ(b[0], 11);
    // The 11 characters fill bytes 1 to 11, so 12 is the first padding byte and 40 the last.
    EXPECT_EQ(b[12], 0);
    EXPECT_EQ(b[40], 0);
    EXPECT_EQ(b[41], c.gift);
    EXPECT_EQ(b[42], c.lo);
    EXPECT_EQ(b[43], c.hi);
    GhostRecord back;
    DecodeGhost(b, back);
    EXPECT_EQ(back.Name, ghost.Name);
    EXPECT_EQ(back.Gift, c.gift);
    EXPECT_EQ(back.Times, c.times);
  }
  // Length 200 is cut to 40, and the result is 40 zero characters, not an empty name.
  uint8_t b[GhostRecordSize] = {200};
  GhostRecord ghost;
  DecodeGhost(b, ghost);
  EXPECT_EQ(ghost.Name.size(), 40u);
}

TEST_F(RecordFiles, MissingFilesCountOne) {
  EXPECT_EQ(RoomCount(), 1);
  EXPECT_EQ(GhostCount(), 1);
  fs::create_directory("MANSION.DAT");  // a directory is no file
  EXPECT_EQ(RoomCount(), 1);
}

TEST_F(RecordFiles, NewFilesAreBlankSlotsOfTheRightCount) {
  // Creation encodes the Target globals, so these leftovers would land in the new records if they
  // were not blanked first.
  TargetRoom.Name = "left over";
  TargetGhost.Gift = 9;
  CreateRoomFile();
  CreateGhostFile();
  // Records 1 to 500 are written and record 0 lies in front of them, hence 501; for ghosts, 1001
  // and one make 1002.
  EXPECT_EQ(Contents("MANSION.DAT"), std::string(501 * 539, '\0'));
  EXPECT_EQ(Contents("GHOST.DAT"), std::string(1002 * 44, '\0'));
  EXPECT_EQ(RoomCount(), 501);
  EXPECT_EQ(GhostCount(), 1002);
  EXPECT_EQ(TargetRoom.Name, "");
  EXPECT_EQ(TargetGhost.Gift, 0);
}

TEST_F(RecordFiles, SaveThenLoadEachBuffer) {
  CreateRoomFile();
  CreateGhostFile();
  RoomBuffer->Name = "`2The Conservatory";
  RoomBuffer->Description[1] = "Glass panes, cracked.";
  RoomBuffer->Exit[Up] = 7;
  SaveRoom(12);
  *GhostBuffer = GhostRecord{"The Gardener", 16, -40};
  SaveGhost(1001);
  *RoomBuffer = RoomRecord{};
  *GhostBuffer = GhostRecord{};
  // Both buffers were blanked after the saves, so the values found now must come from the file.
  LoadRoom(12);
  EXPECT_EQ(RoomBuffer->Name, "`2The Conservatory");
  EXPECT_EQ(RoomBuffer->Exit[Up], 7);
  LoadTargetRoom(12);
  EXPECT_EQ(TargetRoom.Description[1], "Glass panes, cracked.");
  LoadGhost(1001);
  EXPECT_EQ(GhostBuffer->Times, -40);
  LoadTargetGhost(1001);
  EXPECT_EQ(TargetGhost.Name, "The Gardener");
  EXPECT_EQ(TargetGhost.Gift, 16);
  EXPECT_EQ(RoomCount(), 501);
  EXPECT_EQ(GhostCount(), 1002);
  std::string bytes = Contents("MANSION.DAT");
  // Record 12 starts at 12 * 539 = 6468 with its name's length byte; the name has 18 characters,
  // its colour code included.
  EXPECT_EQ(bytes[12 * 539], char(18));
}

TEST_F(RecordFiles, SavingPastTheEndGrowsTheFileWithZeroSlots) {
  CreateGhostFile();
  *GhostBuffer = GhostRecord{"Next", 1, 1};
  SaveGhost(1002);
  EXPECT_EQ(GhostCount(), 1003);
  *GhostBuffer = GhostRecord{"Far", 2, 2};
  // Records 0 to 1002 exist by now. Writing 1010 skips 1003 to 1009, and these seven must appear
  // as zero bytes, which brings the count to 1011.
  SaveGhost(1010);
  EXPECT_EQ(GhostCount(), 1011);
  std::string bytes = Contents("GHOST.DAT");
  EXPECT_EQ(bytes.substr(1003 * 44, 7 * 44), std::string(7 * 44, '\0'));
  LoadGhost(1005);
  EXPECT_EQ(GhostBuffer->Name, "");
  EXPECT_EQ(GhostBuffer->Gift, 0);
}

TEST_F(RecordFiles, PartialTailIsNotCounted) {
  Write("MANSION.DAT", std::string(3 * 539 + 100, '\0'));
  Write("GHOST.DAT", std::string(44 + 43, '\0'));
  EXPECT_EQ(RoomCount(), 3);
  EXPECT_EQ(GhostCount(), 1);
}

TEST_F(RecordFiles, CountKeepsTheLowSixteenBits) {
  // 65537 ghost records: a sparse file, so nothing is really written.
  std::ofstream("GHOST.DAT").close();
  // 65537 is 65536 + 1, so the low 16 bits leave 1; the 5 extra bytes are a partial record that
  // the division drops.
  ASSERT_EQ(truncate("GHOST.DAT", off_t(65537) * 44 + 5), 0);
  EXPECT_EQ(GhostCount(), 1);
}

// One failing operation: setup prepares the files in the test's own process, operation runs in the
// child of EXPECT_EXIT, and code is the exit status it must end with.
struct FailCase {
  const char* what;
  void (*setup)();
  void (*operation)();
  int code;
};

void MakeShortFiles() {
  // Rooms 0 and 1 are whole and room 2 has only 10 bytes; ghosts 0 to 2 are whole. The count is
  // thus the first number that cannot be loaded.
  std::ofstream("MANSION.DAT", std::ios::binary) << std::string(2 * 539 + 10, '\0');
  std::ofstream("GHOST.DAT", std::ios::binary) << std::string(3 * 44, '\0');
}

// Code 2 belongs to a missing file, for saves as well, since they do not create one; 100 belongs
// to a record that is not wholly in the file.
const FailCase kFailures[] = {
    {"load from a missing room file", [] {}, [] { LoadRoom(1); }, 2},
    {"save to a missing room file", [] {}, [] { SaveRoom(1); }, 2},
    {"target ghost from a missing file", [] {}, [] { LoadTargetGhost(1); }, 2},
    {"save to a missing ghost file", [] {}, [] { SaveGhost(0); }, 2},
    {"load the partial room record", MakeShortFiles, [] { LoadRoom(2); }, 100},
    {"load room record count", MakeShortFiles, [] { LoadTargetRoom(3); }, 100},
    {"load ghost record count", MakeShortFiles, [] { LoadGhost(3); }, 100},
    {"load ghost far past the end", MakeShortFiles, [] { LoadTargetGhost(1000); }, 100},
};

TEST_F(RecordFiles, FailuresEndWithTheirRunTimeError) {
  for (const FailCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    // Files made for an earlier row would otherwise still be there when a row needs them missing.
    fs::remove("MANSION.DAT");
    fs::remove("GHOST.DAT");
    c.setup();
    char expected[32];
    snprintf(expected, sizeof expected, "Runtime error %03d", c.code);
    EXPECT_EXIT(c.operation(), ::testing::ExitedWithCode(c.code), expected);
  }
}

TEST_F(RecordFiles, LoadingRecordCountFailsButSavingItAddsOne) {
  MakeShortFiles();
  EXPECT_EQ(GhostCount(), 3);
  // With three ghosts the last is number 2, so loading 3 fails while saving 3 appends it. The
  // failed load ends only the child, and the test goes on.
  EXPECT_EXIT(LoadGhost(3), ::testing::ExitedWithCode(100), "");
  *GhostBuffer = GhostRecord{"Added", 4, 4};
  SaveGhost(3);
  EXPECT_EQ(GhostCount(), 4);
  LoadGhost(3);
  EXPECT_EQ(GhostBuffer->Name, "Added");
}

// Root may write any file, so the read-only case runs in a child that has given
// up root first (when there is root to give up).
int ExitCodeAsNobody(void (*operation)()) { return ExitStatusWithoutRoot(operation); }

// Play only reads: loads and counts work on files the sysop made read-only.
TEST_F(RecordFiles, ReadOnlyFilesAreLoadedAndCounted) {
  CreateRoomFile();
  CreateGhostFile();
  *RoomBuffer = RoomRecord{};
  RoomBuffer->Name = "Hall";
  SaveRoom(2);
  *GhostBuffer = GhostRecord{"Wisp", 3, 7};
  SaveGhost(1001);
  ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod("MANSION.DAT", 0444), 0);
  ASSERT_EQ(chmod("GHOST.DAT", 0444), 0);
  // What the child loads stays in its own memory, so it compares there and reports by exit status:
  // 1 for a wrong count, 2 for wrong contents, 0 when all match.
  EXPECT_EQ(ExitCodeAsNobody([] {
              if (RoomCount() != 501 || GhostCount() != 1002) _exit(1);
              LoadRoom(2);
              LoadTargetRoom(2);
              LoadGhost(1001);
              LoadTargetGhost(1001);
              const bool read = RoomBuffer->Name == "Hall" && TargetRoom.Name == "Hall" &&
                                GhostBuffer->Name == "Wisp" && TargetGhost.Times == 7;
              _exit(read ? 0 : 2);
            }),
            0);
}

TEST_F(RecordFiles, ReadOnlyFileStopsWithAccessDenied) {
  CreateRoomFile();
  CreateGhostFile();
  ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod("MANSION.DAT", 0444), 0);
  ASSERT_EQ(chmod("GHOST.DAT", 0444), 0);
  EXPECT_EQ(ExitCodeAsNobody([] { SaveRoom(1); }), 5);
  EXPECT_EQ(ExitCodeAsNobody([] { SaveGhost(1); }), 5);
  // The refused save must leave the room file as it was created.
  EXPECT_EQ(Contents("MANSION.DAT"), std::string(501 * 539, '\0'));
}

}  // namespace
