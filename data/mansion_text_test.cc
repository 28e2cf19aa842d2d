/*
 * Tests the text form, the file form and the exit checks of the mansion data with GoogleTest. Most
 * tests go through Parse, which fails the test if a text is refused, and compare mansions with
 * ExpectSameRecords or whole files with ExpectFileRoundTrip. A table of bad texts and a run of
 * randomly damaged ones cover refusal. The StarterMansion tests check the content of the starter
 * text itself, so editing that text can make them fail without any change in the code.
 */
#include "data/mansion_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>


namespace {

// Read in binary mode so that line ends and UTF-8 bytes reach the parser unchanged. If the file
// cannot be opened the result is an empty string, which parses as a mansion without records.
std::string StarterText() {
  std::ifstream in(std::string(GLMR_SOURCE_DIR) + "/mansion/starter.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses EXPECT because ASSERT macros return without a value and so fit only void functions. After a
// refusal the caller goes on with a default MansionData.
MansionData Parse(const std::string& text) {
  MansionData data;
  MansionTextError error;
  EXPECT_TRUE(ParseMansionText(text, data, error)) << error.Line << ": " << error.Message;
  return data;
}

// Equal sizes together with every number of a being found in b prove that both hold the same
// numbers. The ASSERTs also keep at() from throwing; they leave only this function, so the calling
// test continues.
void ExpectSameRecords(const MansionData& a, const MansionData& b) {
  EXPECT_EQ(a.RoomSlots, b.RoomSlots);
  EXPECT_EQ(a.GhostSlots, b.GhostSlots);
  ASSERT_EQ(a.Rooms.size(), b.Rooms.size());
  for (const auto& [n, room] : a.Rooms) {
    ASSERT_EQ(b.Rooms.count(n), 1u) << "room " << n;
    const RoomRecord& other = b.Rooms.at(n);
    EXPECT_EQ(room.Name, other.Name) << n;
    EXPECT_EQ(room.Description, other.Description) << n;
    EXPECT_EQ(room.Exit, other.Exit) << n;
  }
  ASSERT_EQ(a.Ghosts.size(), b.Ghosts.size());
  for (const auto& [n, ghost] : a.Ghosts) {
    ASSERT_EQ(b.Ghosts.count(n), 1u) << "ghost " << n;
    const GhostRecord& other = b.Ghosts.at(n);
    EXPECT_EQ(ghost.Name, other.Name) << n;
    EXPECT_EQ(ghost.Gift, other.Gift) << n;
    EXPECT_EQ(ghost.Times, other.Times) << n;
  }
}

// Files -> text -> files must give the same bytes.
void ExpectFileRoundTrip(const MansionData& data) {
  const std::string rooms = EncodeRoomFile(data), ghosts = EncodeGhostFile(data);
  // The comparison at the end uses the decoded records, not the ones passed in, because decoding
  // drops blank records and the files are padded to the minimum slots.
  MansionData decoded = DecodeMansionFiles(rooms, ghosts);
  MansionData back = Parse(FormatMansionText(decoded));
  EXPECT_EQ(EncodeRoomFile(back), rooms);
  EXPECT_EQ(EncodeGhostFile(back), ghosts);
  ExpectSameRecords(decoded, back);
}

TEST(MansionText, StarterRoundTripsThroughTheFiles) {
  MansionData starter = Parse(StarterText());
  ExpectFileRoundTrip(starter);
  // This trip skips the files, so it also covers anything the text keeps and the files would not,
  // such as a blank record.
  MansionData again = Parse(FormatMansionText(starter));
  ExpectSameRecords(starter, again);
  EXPECT_EQ(EncodeRoomFile(starter).size(), 501 * RoomRecordSize);
  EXPECT_EQ(EncodeGhostFile(starter).size(), 1002 * GhostRecordSize);
}

TEST(MansionText, EdgeValuesRoundTrip) {
  MansionData data;
  data.RoomSlots = 600;
  data.GhostSlots = 1500;
  std::string every;
  for (int b = 0; b < 256; ++b) every += char(b);
  RoomRecord& full = data.Rooms[1];
  full.Name = std::string(40, 'N');
  // Six overlapping windows over all 256 byte values: the first holds 0 to 79, the second 43 to
  // 122, and the last starts at 215 and holds the 41 values left. Each byte thus passes through
  // the escaping at least once.
  for (size_t i = 0; i < 6; ++i) full.Description[i] = every.substr(i * 43, 80);
  // With 600 slots, 599 is the highest exit the parser accepts.
  full.Exit = {1, 599, 0, 2, 599, 1};
  RoomRecord& spaced = data.Rooms[2];
  spaced.Name = "  two leading, two trailing  ";
  // Each entry aims at one rule of the text form: an empty line that must hold its place, quotes
  // that belong to the text, a literal \x41 that must not turn into A, and a lone space that
  // survives only in quotes.
  spaced.Description = {"", "\"quoted\"", "", "back\\slash \\x41 and `0colour", " ", ""};
  data.Rooms[0].Name = "record zero";
  // The five empty lines before it must be written out, or the text would come back as the first
  // line.
  data.Rooms[599].Description[5] = "only the last line";
  data.Rooms[598].Exit[Down] = 5;  // no name, no text: still a record
  // Written as three quotes, of which the parser strips the outer two.
  data.Rooms[597].Name = "\"";
  // Forty characters fill the name although each one takes three bytes in UTF-8, so this fails if
  // capacity is counted before conversion.
  data.Ghosts[1] = GhostRecord{std::string(40, '\xDB'), 255, -32768};
  data.Ghosts[1499] = GhostRecord{"", 19, 32767};
  // The literal is split because a C++ hex escape takes every hex digit that follows; unsplit, the
  // A would become part of the number.
  data.Ghosts[0] = GhostRecord{"\x10" "A\x1b[2J", 0, -1};
  ExpectFileRoundTrip(data);
}

TEST(MansionText, FilesWithLongLengthBytesReadAsCapacity) {
  std::string rooms(501 * RoomRecordSize, 'x'), ghosts(1002 * GhostRecordSize, '\0');
  for (size_t n = 0; n < 501; ++n) {
    // Both values exceed the capacity of 40: 0xFF by far and 41 by one. The description lengths
    // below run from 81 to 86 against a capacity of 80.
    rooms[n * RoomRecordSize] = char(n % 2 ? 0xFF : 41);
    for (size_t i = 0; i < 6; ++i) rooms[n * RoomRecordSize + 41 + 81 * i] = char(81 + i);
    // Clears the exits. Left as 'x' bytes each would read as 0x7878, or 30840, which the parser
    // refuses with 501 slots.
    for (size_t i = 527; i < 539; ++i) rooms[n * RoomRecordSize + i] = 0;
  }
  MansionData data = DecodeMansionFiles(rooms, ghosts);
  ASSERT_EQ(data.Rooms.size(), 501u);
  EXPECT_EQ(data.Rooms[7].Name, std::string(40, 'x'));
  EXPECT_EQ(data.Rooms[8].Description[5], std::string(80, 'x'));
  EXPECT_TRUE(data.Ghosts.empty());
  MansionData back = Parse(FormatMansionText(data));
  ExpectSameRecords(data, back);
}

TEST(MansionText, PartialTailAndShortFiles) {
  // Room for three whole records and a tail of 100 bytes, while the ghost file is too short for
  // even one record.
  std::string rooms(3 * RoomRecordSize + 100, '\0'), ghosts(10, '\0');
  rooms[2 * RoomRecordSize] = 1;
  rooms[2 * RoomRecordSize + 1] = 'A';
  rooms[3 * RoomRecordSize] = 5;  // in the tail: not a record
  MansionData data = DecodeMansionFiles(rooms, ghosts);
  // The count is what the file holds, not the minimum for play; the padding happens only on
  // encoding.
  EXPECT_EQ(data.RoomSlots, 3);
  EXPECT_EQ(data.GhostSlots, 0);
  ASSERT_EQ(data.Rooms.size(), 1u);
  EXPECT_EQ(data.Rooms[2].Name, "A");
  // Written back, the files get the slots that play needs.
  EXPECT_EQ(EncodeRoomFile(data).size(), 501 * RoomRecordSize);
  EXPECT_EQ(EncodeGhostFile(data).size(), 1002 * GhostRecordSize);
}

TEST(MansionText, TextFormIsReadable) {
  MansionData data;
  data.Rooms[1].Name = "`0The Front Hall";
  // The two leading spaces force the quotes seen in the expected text, and the bytes 0x82 and 0xB0
  // must appear there as é and ░.
  data.Rooms[1].Description[0] = "  Caf\x82 \xB0 door";
  data.Rooms[1].Exit[North] = 2;
  data.Rooms[1].Exit[Down] = 3;
  data.Ghosts[4] = GhostRecord{"Ann", 16, 25};
  std::string text = FormatMansionText(data);
  // The expected text runs from the line straight to the exits, so it also proves that the five
  // empty description lines and the four unused exits are not written.
  EXPECT_NE(text.find("\n[room 1]\nname = `0The Front Hall\nline = \"  Caf\xC3\xA9 \xE2\x96\x91 door\"\n"
                      "north = 2\ndown = 3\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n[ghost 4]\nname = Ann\ngift = 16\ntimes = 25\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nrooms = 501\nghosts = 1002\n"), std::string::npos);
}

TEST(MansionText, ReadsWhatASysopMightType) {
  // Mixes a byte order mark, both kinds of line end, capitals in keys and headers, blanks around
  // everything, and numbers with a plus sign, leading zeros or a negative zero.
  const std::string text =
      "\xEF\xBB\xBF# comment\r\n"
      "ROOMS=700\r\n"
      "\r\n"
      "  [ Room   3 ]  \r\n"
      "  Name   =   `2Hall   \r\n"
      "line=\r\n"
      "line =  second  \r\n"
      "NORTH = +4\r\n"
      "[ghost 2]\n"
      "name = \"  Ghost \"\n"
      "gift = 007\n"
      "times = -0\n";
  MansionData data = Parse(text);
  EXPECT_EQ(data.RoomSlots, 700);
  EXPECT_EQ(data.GhostSlots, 1002);
  ASSERT_EQ(data.Rooms.count(3), 1u);
  EXPECT_EQ(data.Rooms[3].Name, "`2Hall");
  EXPECT_EQ(data.Rooms[3].Description[0], "");
  // Index 1 shows that the empty 'line=' before it used up index 0.
  EXPECT_EQ(data.Rooms[3].Description[1], "second");
  EXPECT_EQ(data.Rooms[3].Exit[North], 4);
  EXPECT_EQ(data.Ghosts[2].Name, "  Ghost ");
  EXPECT_EQ(data.Ghosts[2].Gift, 7);
  EXPECT_EQ(data.Ghosts[2].Times, 0);
}

// message need only be a part of the reported text, so an entry can leave out the tail of a long
// message; line is the line the parser must blame, counted from 1.
struct BadText {
  const char* text;
  int line;
  const char* message;
};

// Values sit just past a limit where there is one: 41 characters for 40, exit 501 for 0..500. The
// number of twenty digits is expected to be 'not a whole number' and not out of range, because
// ParseNumber gives up after twelve. Some literals are split so that a hex escape does not swallow
// the digits after it.
const BadText kBadTexts[] = {
    {"[room 1]\nname = " "12345678901234567890123456789012345678901\n", 2,
     "room name is 41 characters long; at most 40"},
    {"[ghost 1]\nname = \xE2\x96\x88\xE2\x96\x88\xE2\x96\x88" "345678901234567890123456789012345678901\n", 2,
     "ghost name is 42 characters long; at most 40"},
    {"[room 1]\nline = a\nline = b\nline = c\nline = d\nline = e\nline = f\nline = g\n", 8,
     "a room has at most 6 description lines"},
    {"[room 1]\nline = "
     "123456789012345678901234567890123456789012345678901234567890123456789012345678901\n",
     2, "description line 1 is 81 characters long; at most 80"},
    {"[room 1]\nnorth = 501\n", 2, "exit north = 501 is outside 0..500"},
    {"rooms = 600\n[room 1]\nnorth = 600\n", 3, "exit north = 600 is outside 0..599"},
    {"[room 1]\ndown = -1\n", 2, "exit down = -1 is outside 0..500"},
    {"[room 1]\neast = two\n", 2, "exit east = 'two' is not a whole number"},
    {"[room 1]\nwest = 3 4\n", 2, "exit west = '3 4' is not a whole number"},
    {"[ghost 1]\ngift = 256\n", 2, "gift = 256 is outside 0..255"},
    {"[ghost 1]\ngift = -1\n", 2, "gift = -1 is outside 0..255"},
    {"[ghost 1]\ntimes = 32768\n", 2, "times = 32768 is outside -32768..32767"},
    {"[ghost 1]\ntimes = -32769\n", 2, "times = -32769 is outside -32768..32767"},
    {"[ghost 1]\ntimes = 99999999999999999999\n", 2, "times = '99999999999999999999' is not a whole number"},
    {"[room 501]\n", 1, "room 501 is outside 0..500 (rooms = 501)"},
    {"[ghost 1002]\n", 1, "ghost 1002 is outside 0..1001 (ghosts = 1002)"},
    {"[room -1]\n", 1, "'[room -1]' needs a record number"},
    {"[room]\n", 1, "'[room]' needs a record number"},
    {"[cellar 1]\n", 1, "unknown block '[cellar 1]'; expected [room N] or [ghost N]"},
    {"[room 1\n", 1, "a block header ends with ']'"},
    {"\n[room 4]\n\n[room 4]\n", 4, "room 4 is given twice (first at line 2)"},
    {"[room 1]\nname = a\nname = b\n", 3, "'name' is given twice in this block"},
    {"[ghost 1]\ngift = 1\ngift = 2\n", 3, "'gift' is given twice in this block"},
    {"[room 1]\ncolour = 3\n", 2, "unknown key 'colour' in a room"},
    {"[ghost 1]\nnorth = 3\n", 2, "unknown key 'north' in a ghost"},
    {"name = x\n", 1, "unknown key 'name' before the first block"},
    {"rooms = 32769\n", 1, "rooms = 32769 is outside 0..32768"},
    {"rooms = 600\nrooms = 700\n", 2, "'rooms' is given twice"},
    {"[room 1]\nrooms = 600\n", 2, "unknown key 'rooms' in a room"},
    {"[room 1]\njust words\n", 2, "expected 'key = value'"},
    {"[room 1]\nname = price \xE2\x82\xAC" "5\n", 2, "room name: '\xE2\x82\xAC' has no CP437 form"},
    {"[room 1]\nname = bad \xC3\n", 2, "room name: the text is not valid UTF-8"},
    {"[room 1]\nname = tab\there\n", 2, "room name: a control character (byte \\x09); write \\x09"},
    {"[room 1]\nline = arrow \xE2\x96\xBA\n", 2, "stands for the control byte \\x10"},
    {"[room 1]\nname = C:\\path\n", 2, "room name: a backslash starts"},
    {"[room 1]\nname = end\\x4\n", 2, "room name: a backslash starts"},
};

TEST(MansionText, RefusesEachBadValueWithItsLine) {
  for (const BadText& c : kBadTexts) {
    SCOPED_TRACE(c.text);
    MansionData data;
    // A record put in beforehand shows that a refused text leaves the caller's data alone, even
    // when earlier lines of that text were valid.
    data.Rooms[9].Name = "untouched";
    MansionTextError error;
    EXPECT_FALSE(ParseMansionText(c.text, data, error));
    EXPECT_EQ(error.Line, c.line);
    EXPECT_NE(error.Message.find(c.message), std::string::npos) << error.Message;
    ASSERT_EQ(data.Rooms.size(), 1u);
    EXPECT_EQ(data.Rooms[9].Name, "untouched");
  }
}

// Damaged texts: each is refused with a line inside the text, or read into records
// that come back unchanged through the text form.
TEST(MansionText, MutatedTextsAreRefusedOrRoundTrip) {
  const std::string starter = StarterText();
  // Characters that carry meaning in the format, and the bytes of é and € one by one, so that
  // edits often leave broken UTF-8 behind.
  const std::string alphabet = "[]=-+\\\"#`x0 9\n\r\t\xC3\xA9\xE2\x82\xAC\x01\xFF";
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = starter;
    int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // Needs a text that is not empty, since the remainder by zero is undefined.
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        // Removes one to eight bytes; erase stops by itself at the end of the text.
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
    }
    MansionData data;
    MansionTextError error;
    if (!ParseMansionText(text, data, error)) {
      ++refused;
      EXPECT_GE(error.Line, 1);
      // The parser counts the rest after the last newline as a line, hence the one added to the
      // number of newlines.
      EXPECT_LE(error.Line, int(std::count(text.begin(), text.end(), '\n')) + 1);
      EXPECT_FALSE(error.Message.empty());
      continue;
    }
    ++accepted;
    for (const auto& [n, room] : data.Rooms) {
      ASSERT_LE(room.Name.size(), 40u);
      for (const std::string& line : room.Description) ASSERT_LE(line.size(), 80u);
    }
    // Holds for blank records too: a header alone creates one, and the text form writes it out
    // again.
    ExpectSameRecords(data, Parse(FormatMansionText(data)));
  }
  // Guards the test itself: if nearly all texts went one way, the other branch would hardly be
  // tested.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

// Takes the top value of each range at once: 32768 slots make 32767 the last record number and the
// highest exit. Blocks also come out of order here, which the parser allows.
TEST(MansionText, LimitsAreInclusive) {
  MansionData data = Parse(
      "rooms = 32768\nghosts = 32768\n[room 32767]\nnorth = 32767\nup = 0\n[ghost 32767]\ngift = 255\n"
      "times = -32768\n[ghost 0]\ntimes = 32767\n[room 0]\nname = " +
      std::string(40, 'x') + "\nline = " + std::string(80, 'y') + "\n");
  EXPECT_EQ(data.Rooms[32767].Exit[North], 32767);
  EXPECT_EQ(data.Ghosts[32767].Times, -32768);
  EXPECT_EQ(data.Ghosts[0].Times, 32767);
  EXPECT_EQ(data.Rooms[0].Description[0].size(), 80u);
  // The cast makes the product size_t from the start, whatever type the record size has.
  EXPECT_EQ(EncodeRoomFile(data).size(), size_t(32768) * RoomRecordSize);
}

TEST(MansionText, ReachabilityFollowsExitsFromRoomOne) {
  struct Case {
    const char* text;
    std::vector<int> unreachable;
  };
  // The last case pairs room 500, reached by an exit, with room 499, which has none leading to it,
  // to test the upper end of the 501 slots.
  const Case cases[] = {
      {"[room 1]\nname = a\nnorth = 2\n[room 2]\nname = b\n[room 3]\nname = c\n", {3}},
      {"[room 1]\nname = a\nnorth = 2\n[room 2]\nname = b\nup = 3\n[room 3]\nname = c\ndown = 1\n", {}},
      // One-way exits count only the way they lead.
      {"[room 1]\nname = a\n[room 2]\nname = b\nsouth = 1\n", {2}},
      // A room without a name passes the walk on; unnamed rooms are not listed.
      {"[room 1]\nname = a\neast = 5\n[room 5]\nwest = 1\ndown = 6\n[room 6]\nname = f\n[room 7]\n", {}},
      // Record 0 is never part of the mansion.
      {"[room 0]\nname = zero\n[room 1]\nname = a\n", {}},
      {"[room 1]\nname = a\nnorth = 500\n[room 500]\nname = last\n[room 499]\nname = x\n", {499}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UnreachableRooms(Parse(c.text)), c.unreachable);
  }
}

TEST(MansionText, WarningsNameWhatPlayCannotUse) {
  struct Case {
    const char* text;
    std::vector<const char*> warnings;
  };
  // Expected parts are matched by position, so they follow the order in which MansionWarnings
  // reports. Ghost 1000 is the last that counts; 1001 and 0 do not. The empty text gives three
  // warnings and not four, as without named rooms none can be unreachable.
  const Case cases[] = {
      {"[room 1]\nname = a\n[ghost 1000]\nname = g\n", {}},
      {"[room 1]\nname = a\n[ghost 1001]\nname = g\n", {"no named ghost among ghosts 1 to 1000"}},
      {"[room 1]\nname = a\n[ghost 0]\nname = g\n", {"no named ghost"}},
      {"[room 2]\nname = a\n[ghost 1]\nname = g\n", {"room 1, the entrance, has no name", "to room 2:"}},
      {"[room 1]\nname = a\nnorth = 3\n[room 3]\nname = c\n[room 4]\nname = d\n[room 5]\nname = e\n"
       "[ghost 1]\nname = g\n",
       {"rooms 4, 5:"}},
      {"", {"room 1, the entrance", "no named room among rooms 1 to 499", "no named ghost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> warnings = MansionWarnings(Parse(c.text));
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
  }
}

TEST(StarterMansion, EveryNamedRoomIsReachableFromTheEntrance) {
  MansionData starter = Parse(StarterText());
  // Must stop the test here, because the [1] on the next line would otherwise add a blank room to
  // the map.
  ASSERT_EQ(starter.Rooms.count(1), 1u);
  EXPECT_FALSE(starter.Rooms[1].Name.empty());
  EXPECT_EQ(UnreachableRooms(starter), std::vector<int>{});
  EXPECT_EQ(MansionWarnings(starter), std::vector<std::string>{});
  EXPECT_GE(starter.Rooms.size(), 18u);
  EXPECT_LE(starter.Rooms.size(), 25u);
  // Every exit leads to a named room of the mansion.
  for (const auto& [n, room] : starter.Rooms) {
    EXPECT_FALSE(room.Name.empty()) << n;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 499) << "play places ghosts in rooms 1 to 499 only";
    for (int16_t exit : room.Exit)
      if (exit != 0) {
        // The target must have its own block; that it also has a name follows from the check at
        // the top of the loop, which visits each room.
        EXPECT_EQ(starter.Rooms.count(exit), 1u) << "room " << n << " exit " << exit;
      }
  }
}

// Every backtick in the starter mansion starts one of the host's colour codes.
void ExpectOnlyColourCodes(const std::string& text, int room) {
  for (size_t i = text.find('`'); i != std::string::npos; i = text.find('`', i + 1)) {
    // A backtick at the very end has no code after it; stopping here also keeps text[i + 1] inside
    // the text.
    ASSERT_LT(i + 1, text.size()) << "room " << room << ": " << text;
    EXPECT_NE(std::string("1234567890!@#$%").find(text[i + 1]), std::string::npos)
        << "room " << room << ": " << text;
  }
}

TEST(StarterMansion, TextFitsTheEditorAndTheScreen) {
  MansionData starter = Parse(StarterText());
  for (const auto& [n, room] : starter.Rooms) {
    EXPECT_LE(room.Name.size(), 40u) << n;
    int lines = 0;
    for (const std::string& line : room.Description) {
      // Stricter than the 80 characters the parser allows: 75 is the length the header of the text
      // form advises for typed lines. Colour codes count towards it.
      EXPECT_LE(line.size(), 75u) << n << ": " << line;
      // Adds one for each line that has text, so empty lines do not help to reach the minimum of
      // three.
      lines += !line.empty();
      ExpectOnlyColourCodes(line, n);
    }
    ExpectOnlyColourCodes(room.Name, n);
    EXPECT_GE(lines, 3) << "room " << n << " needs some atmosphere";
  }
}

TEST(StarterMansion, GhostsGiveHelpfulHarmfulAndNeutralGifts) {
  MansionData starter = Parse(StarterText());
  EXPECT_GE(starter.Ghosts.size(), 8u);
  EXPECT_LE(starter.Ghosts.size(), 14u);
  // Kinds that add Times: amounts stay small enough to matter without breaking a game.
  const std::set<int> adds = {1, 2, 3, 4, 5, 6, 7, 12, 14, 15, 16};
  const std::set<int> harmful = {10, 18, 19};
  int helpful = 0, harm = 0, neutral = 0;
  for (const auto& [n, ghost] : starter.Ghosts) {
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 1000) << "play draws ghosts 1 to 1000 only";
    EXPECT_FALSE(ghost.Name.empty());
    if (adds.count(ghost.Gift)) {
      EXPECT_NE(ghost.Times, 0) << ghost.Name;
      EXPECT_LE(std::abs(ghost.Times), ghost.Gift == 4 || ghost.Gift == 14 ? 1000 : 50) << ghost.Name;
      (ghost.Times > 0 ? helpful : harm) += 1;
    } else if (harmful.count(ghost.Gift)) {
      ++harm;
    } else if (ghost.Gift == 0 || ghost.Gift >= 20) {
      ++neutral;
    } else {
      ++helpful;  // the fairy and the flags
      EXPECT_EQ(ghost.Times, 0) << ghost.Name << ": this kind does not use times";
    }
  }
  // Minimum numbers for a mix of gifts; each ghost was counted in exactly one of the three.
  EXPECT_GE(helpful, 4);
  EXPECT_GE(harm, 2);
  EXPECT_GE(neutral, 1);
}

}  // namespace
