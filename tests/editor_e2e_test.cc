// The sysop editor driven on a pseudo-terminal as a sysop would: keys as xterm
// sends them, the screen read through the terminal emulator, the files checked
// byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/without_root.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kUp = "\x1b[A";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";

constexpr size_t kNewMansionBytes = 501 * 539;
constexpr size_t kNewGhostBytes = 1002 * 44;

const std::string kRule =
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
const std::string kRoomHelp = "< Previous, > Next, ESC Quit, 1-6  edit description.";
const std::string kGhostHelp = "< Previous, > Next, ESC Quit.";

class EditorE2E : public ::testing::Test {
 protected:
  // Starts "glmr EDIT" from the fixture's root (not the program's directory) and
  // waits for the menu.
  // withoutRoot: without root when the tests run as root (permission cases).
  void Start(const std::string& locale = "C", bool withoutRoot = false) {
    PtyOptions options;
    options.Argv = {fx_.Program(), "EDIT"};
    options.Directory = fx_.Root();
    options.Locale = locale;
    options.WithoutRoot = withoutRoot;
    session_ = std::make_unique<PtySession>(options);
    ASSERT_TRUE(session_->Started());
    ASSERT_TRUE(WaitMenu()) << Dump();
  }

  void Type(const std::string& keys) { ASSERT_TRUE(session_->Type(keys)); }

  bool WaitMenu() { return WaitRow(7, "ESC to Quit") && WaitRow(2, "Gloomry IGM Sysop Editor"); }

  bool WaitRow(int row, const std::string& text) {
    return session_->WaitFor([&](const VtermScreen& s) { return s.Row(row) == text; });
  }

  bool WaitScreen(const std::function<bool(const VtermScreen&)>& predicate) {
    return session_->WaitFor(predicate);
  }

  // A lone ESC, then the menu it leads back to.
  void EscToMenu() {
    Type(kEsc);
    ASSERT_TRUE(WaitMenu()) << Dump();
  }

  // ESC in the menu: the program ends with status 0.
  void Quit() {
    Type(kEsc);
    EXPECT_EQ(session_->WaitExit(), 0) << Dump();
  }

  void OpenRooms(const std::string& first = "Room 1 of 500") {
    Type("1");
    ASSERT_TRUE(WaitRow(4, first)) << Dump();
  }

  void OpenGhosts(const std::string& first = "Ghost 1 of 1001") {
    Type("2");
    ASSERT_TRUE(WaitRow(4, first)) << Dump();
  }

  std::string Dump() { return session_->ScreenDump(); }

  size_t FileLength(const std::string& name) {
    auto bytes = fx_.ReadFile(fx_.Prog(name));
    return bytes ? bytes->size() : 0;
  }

  HostFixture fx_;
  std::unique_ptr<PtySession> session_;
};

// An open input field: width cells in colour 7 on blue from column, and the cell
// after it not blue.
bool FieldAt(const VtermScreen& s, int row, int column, int width) {
  for (int c = column; c < column + width; ++c) {
    if (s.Cell(row, c).Background != 1) return false;
  }
  return column + width > s.ColumnCount() || s.Cell(row, column + width).Background != 1;
}

bool AllZero(const std::string& bytes) {
  return bytes.find_first_not_of('\0') == std::string::npos;
}

TEST_F(EditorE2E, NewMansionAndGhostFiles) {
  Start();
  const std::vector<std::string> menu = {"", "Gloomry IGM Sysop Editor", "", "1 Edit Gloomry IGM!",
                                         "2 Edit Ghost!", "", "ESC to Quit"};
  for (size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(session_->Screen().Row(int(i) + 1), menu[i]);
  EXPECT_EQ(session_->Screen().Cell(2, 1).Foreground, 2);
  EXPECT_EQ(session_->Screen().Cell(4, 1).Foreground, 3);
  EXPECT_EQ(session_->Screen().Cell(7, 1).Foreground, 4);
  EXPECT_FALSE(fx_.Exists(fx_.Prog("MANSION.DAT")));

  OpenRooms();
  const std::vector<std::string> room = {
      "",          " Gloomry  Mansion - Mansion Editor", kRule,       "Room 1 of 500", "",
      "Room name :", "North : 0", "South : 0", "East  : 0", "West  : 0", "Up    : 0", "Down  : 0",
      "",          kRoomHelp};
  const VtermScreen& s = session_->Screen();
  for (size_t i = 0; i < room.size(); ++i) EXPECT_EQ(s.Row(int(i) + 1), room[i]) << i + 1;
  EXPECT_EQ(s.Cell(4, 6).Foreground, 7);    // the record number
  EXPECT_EQ(s.Cell(4, 11).Foreground, 15);  // the highest record, 0F in the room editor
  auto mansion = fx_.ReadFile(fx_.Prog("MANSION.DAT"));
  ASSERT_TRUE(mansion);
  EXPECT_EQ(mansion->size(), kNewMansionBytes);
  EXPECT_TRUE(AllZero(*mansion));
  EscToMenu();
  EXPECT_EQ(FileLength("MANSION.DAT"), kNewMansionBytes);

  OpenGhosts();
  const std::vector<std::string> ghost = {
      "", " Gloomry  Mansion - Ghost Editor", kRule, "Ghost 1 of 1001", "", "Ghost Name  :",
      "Gift       : 0", "Times gift : 0", "", kGhostHelp};
  const VtermScreen& g = session_->Screen();
  for (size_t i = 0; i < ghost.size(); ++i) EXPECT_EQ(g.Row(int(i) + 1), ghost[i]) << i + 1;
  EXPECT_EQ(g.Cell(4, 12).Foreground, 8);  // the highest record, 08 in the ghost editor
  auto ghosts = fx_.ReadFile(fx_.Prog("GHOST.DAT"));
  ASSERT_TRUE(ghosts);
  EXPECT_EQ(ghosts->size(), kNewGhostBytes);
  EXPECT_TRUE(AllZero(*ghosts));
  EscToMenu();
  EXPECT_EQ(FileLength("GHOST.DAT"), kNewGhostBytes);
  Quit();
}

TEST_F(EditorE2E, NamingARoomConfirmedWithYesAndNo) {
  Start();
  OpenRooms();
  const std::string prompt = "Enter your Room Name name <Up to 40 characters long>!";
  Type("r");
  ASSERT_TRUE(WaitRow(15, prompt)) << Dump();
  EXPECT_EQ(session_->Screen().Row(16), ">");
  EXPECT_TRUE(FieldAt(session_->Screen(), 16, 2, 40)) << Dump();
  // Colour of each piece: the label brown, the limit dark grey, the mark cyan.
  const std::vector<std::pair<int, int>> promptColours = {{1, 7}, {12, 6}, {21, 6}, {22, 7}, {27, 8}, {52, 8}, {53, 7}};
  for (auto [column, colour] : promptColours) {
    EXPECT_EQ(session_->Screen().Cell(15, column).Foreground, colour) << "column " << column;
  }
  EXPECT_EQ(session_->Screen().Cell(16, 1).Foreground, 3);

  Type("Hall\r");
  ASSERT_TRUE(WaitRow(15, "Are you sure you want, Hall <Y>es or <N>o ?")) << Dump();
  EXPECT_EQ(session_->Screen().Row(16), "");  // the entry's lines are erased
  const std::vector<std::pair<int, int>> askColours = {{1, 3}, {24, 6}, {29, 10}, {30, 9}, {31, 10}, {32, 3}};
  for (auto [column, colour] : askColours) {
    EXPECT_EQ(session_->Screen().Cell(15, column).Foreground, colour) << "column " << column;
  }
  Type("n");  // no: the entry starts again from the old (empty) name
  ASSERT_TRUE(WaitRow(15, prompt)) << Dump();
  EXPECT_EQ(session_->Screen().Row(16), ">");
  Type("Attic\r");
  ASSERT_TRUE(WaitRow(15, "Are you sure you want, Attic <Y>es or <N>o ?")) << Dump();
  Type("\r");  // Enter is the default, no
  ASSERT_TRUE(WaitRow(15, prompt)) << Dump();
  Type("Attic\r");
  ASSERT_TRUE(WaitRow(15, "Are you sure you want, Attic <Y>es or <N>o ?")) << Dump();
  Type("Y");
  ASSERT_TRUE(WaitRow(6, "Room name : Attic")) << Dump();
  EXPECT_EQ(session_->Screen().Row(15), "");
  EXPECT_EQ(fx_.ReadRoom(1).Name, "");  // edits stay in the buffer until the room is left

  // Enter without typing keeps the name and asks nothing: the next key steps on.
  Type("R");
  ASSERT_TRUE(WaitRow(16, ">Attic")) << Dump();
  Type("\r+");
  ASSERT_TRUE(WaitRow(4, "Room 2 of 500")) << Dump();
  EXPECT_EQ(fx_.ReadRoom(1).Name, "Attic");
  EscToMenu();
  Quit();
}

TEST_F(EditorE2E, DescriptionLinesLimitedTo75AndEmptyOnesTakeNoRow) {
  Start();
  OpenRooms();
  std::string eighty;
  for (int i = 0; i < 8; ++i) eighty += "abcdefghij";
  Type("1");
  ASSERT_TRUE(WaitRow(15, "Enter your Discription 1 name <Up to 75 characters long>!")) << Dump();
  EXPECT_TRUE(FieldAt(session_->Screen(), 16, 2, 75)) << Dump();
  Type(eighty + "\r");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Contains("<Y>es or <N>o ?"); })) << Dump();
  Type("y");
  ASSERT_TRUE(WaitRow(7, eighty.substr(0, 75))) << Dump();
  EXPECT_EQ(session_->Screen().Row(8), "North : 0");

  Type("3");
  ASSERT_TRUE(WaitRow(17, ">")) << Dump();
  Type("Third line\r");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Contains("<Y>es or <N>o ?"); })) << Dump();
  Type("y");
  ASSERT_TRUE(WaitRow(8, "Third line")) << Dump();  // line 2 is empty and takes no row
  const VtermScreen& s = session_->Screen();
  EXPECT_EQ(s.Row(9), "North : 0");
  EXPECT_EQ(s.Row(14), "Down  : 0");
  EXPECT_EQ(s.Row(16), kRoomHelp);

  // The exit fields follow their lines down.
  Type("n");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(9) == "North : 000" && FieldAt(s, 9, 9, 3); }))
      << Dump();
  Type("7\r");
  ASSERT_TRUE(WaitRow(9, "North : 7")) << Dump();
  EscToMenu();
  RoomSpec room = fx_.ReadRoom(1);
  EXPECT_EQ(room.Description[0], eighty.substr(0, 75));
  EXPECT_EQ(room.Description[1], "");
  EXPECT_EQ(room.Description[2], "Third line");
  EXPECT_EQ(room.Exits[0], 7);
  EXPECT_EQ(FileLength("MANSION.DAT"), kNewMansionBytes);
  Quit();
}

TEST_F(EditorE2E, ExitsInAndOutOfRange) {
  Start();
  OpenRooms();
  Type("n");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(7) == "North : 000" && FieldAt(s, 7, 9, 3); }))
      << Dump();
  // 501 and -1 lie outside 0..500 and are asked again; the field takes 3 characters.
  Type("501\r-1\r4217\r");
  ASSERT_TRUE(WaitRow(7, "North : 421")) << Dump();
  Type("D");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return FieldAt(s, 12, 9, 3); })) << Dump();
  Type("500\r");
  ASSERT_TRUE(WaitRow(12, "Down  : 500")) << Dump();
  Type("e");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return FieldAt(s, 9, 9, 3); })) << Dump();
  Type("x9\r");  // not a number: the old value stays
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(9) == "East  : 0" && !FieldAt(s, 9, 9, 3); }))
      << Dump();
  Type("u");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return FieldAt(s, 11, 9, 3); })) << Dump();
  Type("0\r+");
  ASSERT_TRUE(WaitRow(4, "Room 2 of 500")) << Dump();
  RoomSpec room = fx_.ReadRoom(1);
  EXPECT_EQ(room.Exits, (std::array<int, 6>{421, 0, 0, 0, 0, 500}));
  EscToMenu();
  Quit();
}

TEST_F(EditorE2E, SteppingWrapsAndJumps) {
  Start();
  OpenRooms();
  struct Step {
    std::string Keys;
    std::string Row4;
  };
  const Step steps[] = {
      {"-", "Room 500 of 500"}, {"+", "Room 1 of 500"}, {kLeft, "Room 500 of 500"},
      {kRight, "Room 1 of 500"}, {"+", "Room 2 of 500"}, {kLeft, "Room 1 of 500"},
      // The legend's own keys step as "-" and "+" do.
      {"<", "Room 500 of 500"}, {">", "Room 1 of 500"}, {">", "Room 2 of 500"}, {"<", "Room 1 of 500"},
  };
  for (const Step& step : steps) {
    Type(step.Keys);
    ASSERT_TRUE(WaitRow(4, step.Row4)) << step.Row4 << Dump();
  }

  const std::string prompt = "Enter Number of record to jump to (0 to 500) : ";
  Type(kUp);
  ASSERT_TRUE(WaitScreen([&](const VtermScreen& s) {
    return s.Row(15) == prompt + "001" && FieldAt(s, 15, int(prompt.size()) + 1, 3);
  })) << Dump();
  Type("0\r");
  ASSERT_TRUE(WaitRow(4, "Room 0 of 500")) << Dump();
  Type("+");
  ASSERT_TRUE(WaitRow(4, "Room 1 of 500")) << Dump();
  Type("*");
  ASSERT_TRUE(WaitRow(15, prompt + "001")) << Dump();
  Type("0\r");
  ASSERT_TRUE(WaitRow(4, "Room 0 of 500")) << Dump();
  Type("-");
  ASSERT_TRUE(WaitRow(4, "Room 500 of 500")) << Dump();
  Type("*");
  ASSERT_TRUE(WaitRow(15, prompt + "500")) << Dump();
  Type("501\r250\r");  // out of range, asked again
  ASSERT_TRUE(WaitRow(4, "Room 250 of 500")) << Dump();
  EscToMenu();
  EXPECT_EQ(FileLength("MANSION.DAT"), kNewMansionBytes);
  Quit();
}

TEST_F(EditorE2E, JumpToTheCurrentRecordShowsWhatWasSaved) {
  Start();
  OpenRooms();
  Type("++");
  ASSERT_TRUE(WaitRow(4, "Room 3 of 500")) << Dump();
  Type("r");
  ASSERT_TRUE(WaitRow(16, ">")) << Dump();
  Type("Cellar\r");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Contains("<Y>es or <N>o ?"); })) << Dump();
  Type("y");
  ASSERT_TRUE(WaitRow(6, "Room name : Cellar")) << Dump();
  EXPECT_EQ(fx_.ReadRoom(3).Name, "");

  // The jump saves the record and reads it back from the file.
  Type("*");
  ASSERT_TRUE(WaitRow(15, "Enter Number of record to jump to (0 to 500) : 003")) << Dump();
  Type("3\r");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) {
    return s.Row(15).empty() && s.Row(4) == "Room 3 of 500" && s.Row(6) == "Room name : Cellar";
  })) << Dump();
  EXPECT_EQ(fx_.ReadRoom(3).Name, "Cellar");

  // The record on disk changed by someone else: a jump to the same number (Enter
  // keeps it) shows the file's contents.
  RoomSpec other;
  other.Name = "Crypt";
  fx_.PatchFile(fx_.Prog("MANSION.DAT"), 3 * 539, EncodeRoom(other));
  Type("*");
  ASSERT_TRUE(WaitRow(15, "Enter Number of record to jump to (0 to 500) : 003")) << Dump();
  Type("\r");
  ASSERT_TRUE(WaitRow(6, "Room name : Cellar")) << Dump();  // saved first, so Cellar again
  EXPECT_EQ(fx_.ReadRoom(3).Name, "Cellar");
  EscToMenu();
  Quit();
}

TEST_F(EditorE2E, EscSavesTheRecordOnScreenWithoutChangingTheLength) {
  std::map<int, RoomSpec> rooms;
  rooms[1].Name = "Hall";
  rooms[1].Description = {"", "Dusty."};
  rooms[1].Exits = {2, 0, 0, 0, 0, 0};
  rooms[2].Name = "Library";
  fx_.WriteMansion(rooms, 11);
  Start();
  OpenRooms("Room 1 of 10");
  const VtermScreen& s = session_->Screen();
  EXPECT_EQ(s.Row(6), "Room name : Hall");
  EXPECT_EQ(s.Row(7), "Dusty.");
  EXPECT_EQ(s.Row(8), "North : 2");
  Type("-");
  ASSERT_TRUE(WaitRow(4, "Room 10 of 10")) << Dump();
  Type("+");
  ASSERT_TRUE(WaitRow(4, "Room 1 of 10")) << Dump();

  // Nothing changed on screen, and ESC still writes the record back: a change made
  // to the file meanwhile is overwritten.
  RoomSpec other;
  other.Name = "Overwritten";
  fx_.PatchFile(fx_.Prog("MANSION.DAT"), 539, EncodeRoom(other));
  EscToMenu();
  EXPECT_EQ(FileLength("MANSION.DAT"), 11u * 539);
  RoomSpec room = fx_.ReadRoom(1);
  EXPECT_EQ(room.Name, "Hall");
  EXPECT_EQ(room.Description[1], "Dusty.");
  EXPECT_EQ(room.Exits[0], 2);
  EXPECT_EQ(fx_.ReadRoom(2).Name, "Library");
  Quit();
}

TEST_F(EditorE2E, GhostGiftAndTimesFields) {
  Start();
  OpenGhosts();
  Type("n");
  ASSERT_TRUE(WaitRow(11, "Enter your Ghost Name name <Up to 40 characters long>!")) << Dump();
  Type("Lady Grey\r");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Contains("Are you sure you want, Lady Grey"); }))
      << Dump();
  Type("y");
  ASSERT_TRUE(WaitRow(6, "Ghost Name  : Lady Grey")) << Dump();

  // Gift: 3 wide at column 7, over the label's blanks; 0..255.
  Type("g");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(7) == "Gift  000  : 0" && FieldAt(s, 7, 7, 3); }))
      << Dump();
  Type("256\r-1\r255\r");
  ASSERT_TRUE(WaitRow(7, "Gift       : 255")) << Dump();

  // Times gift: 5 wide at column 13, on the blank before the value; -32768..32767.
  Type("t");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(8) == "Times gift :00000" && FieldAt(s, 8, 13, 5); }))
      << Dump();
  Type("99999\r-32768\r");  // too big, asked again; then only five characters fit
  ASSERT_TRUE(WaitRow(8, "Times gift : -3276")) << Dump();
  Type("T");
  // The field covers columns 13 to 17; the old value's last digit stays beside it.
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Row(8) == "Times gift :-32766" && FieldAt(s, 8, 13, 5); }))
      << Dump();
  Type("32767\r");
  ASSERT_TRUE(WaitRow(8, "Times gift : 32767")) << Dump();

  // The Up arrow does nothing here; "*" jumps, its prompt ending in ") :".
  Type(kUp);
  Type("*");
  const std::string prompt = "Enter Number of record to jump to (0 to 1001) :";
  ASSERT_TRUE(WaitScreen([&](const VtermScreen& s) {
    return s.Row(11) == prompt + "0001" && FieldAt(s, 11, int(prompt.size()) + 1, 4);
  })) << Dump();
  Type("1001\r");
  ASSERT_TRUE(WaitRow(4, "Ghost 1001 of 1001")) << Dump();
  EXPECT_EQ(fx_.ReadGhost(1).Name, "Lady Grey");
  EXPECT_EQ(fx_.ReadGhost(1).Gift, 255);
  EXPECT_EQ(fx_.ReadGhost(1).Times, 32767);
  struct Step {
    std::string Keys;
    std::string Row4;
  };
  const Step steps[] = {
      {"+", "Ghost 1 of 1001"}, {"-", "Ghost 1001 of 1001"}, {kRight, "Ghost 1 of 1001"},
      {kLeft, "Ghost 1001 of 1001"}, {">", "Ghost 1 of 1001"}, {"<", "Ghost 1001 of 1001"},
      {kLeft, "Ghost 1000 of 1001"},
  };
  for (const Step& step : steps) {
    Type(step.Keys);
    ASSERT_TRUE(WaitRow(4, step.Row4)) << step.Row4 << Dump();
  }
  Type("t");
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return FieldAt(s, 8, 13, 5); })) << Dump();
  Type("-42\r");
  ASSERT_TRUE(WaitRow(8, "Times gift : -42")) << Dump();
  EscToMenu();
  EXPECT_EQ(FileLength("GHOST.DAT"), kNewGhostBytes);
  GhostSpec saved = fx_.ReadGhost(1000);
  EXPECT_EQ(saved.Times, -42);
  EXPECT_EQ(saved.Gift, 0);
  Quit();
}

TEST_F(EditorE2E, TextTypedOnUtf8TerminalIsStoredAsCp437) {
  Start("C.UTF-8");
  OpenRooms();
  Type("r");
  ASSERT_TRUE(WaitRow(16, ">")) << Dump();
  Type("Caf\xC3\xA9 \xE2\x95\x90\r");  // é and a double horizontal line
  ASSERT_TRUE(WaitScreen([](const VtermScreen& s) { return s.Contains("<Y>es or <N>o ?"); })) << Dump();
  Type("y");
  ASSERT_TRUE(WaitRow(6, "Room name : Caf\xC3\xA9 \xE2\x95\x90")) << Dump();
  EscToMenu();
  EXPECT_EQ(fx_.ReadRoom(1).Name, "Caf\x82 \xCD");
  Quit();
}

TEST_F(EditorE2E, MenuTakesCursorKeysAsTwoCodesAndOnlyItsOwnKeys) {
  Start();
  // The arrows' 0 and scan codes, other digits and letters only redraw the menu.
  Type(kUp + kRight + "3" + "x" + "0");
  Type("1");
  ASSERT_TRUE(WaitRow(4, "Room 1 of 500")) << Dump();
  EscToMenu();
  Type("2");
  ASSERT_TRUE(WaitRow(4, "Ghost 1 of 1001")) << Dump();
  EscToMenu();
  Quit();
}

// An edit is saved into the file, so the editor opens it for writing at its first
// load: a read-only file stops it with access denied before the record screen is
// drawn (nothing typed is lost), and the file stays as it was. Run without root.
TEST_F(EditorE2E, ReadOnlyFileStopsTheEditorBeforeItsScreen) {
  struct Case {
    const char* Key;
    const char* File;
    const char* Screen;
  };
  const Case cases[] = {
      {"1", "MANSION.DAT", "Room 1 of"},
      {"2", "GHOST.DAT", "Ghost 1 of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    fx_.WriteMansion({{1, RoomSpec{"Hall", {"Dusty."}, {0, 0, 0, 0, 0, 0}}}}, 11);
    fx_.WriteGhosts({{1, GhostSpec{"Grey Lady", 3, 7}}}, 11);
    const std::string before = fx_.ReadFile(fx_.Prog(c.File)).value_or("");
    ASSERT_EQ(chmod(fx_.Prog(c.File).c_str(), 0444), 0);
    ASSERT_TRUE(HandTreeToUnprivileged(fx_.Root()));
    Start("C", true);
    Type(c.Key);
    EXPECT_EQ(session_->WaitExit(), 5) << Dump();
    EXPECT_TRUE(session_->Screen().Contains("Runtime error 005")) << Dump();
    EXPECT_FALSE(session_->Screen().Contains(c.Screen)) << Dump();
    EXPECT_EQ(fx_.ReadFile(fx_.Prog(c.File)).value_or(""), before);
    ASSERT_EQ(chmod(fx_.Prog(c.File).c_str(), 0644), 0);
  }
}

TEST_F(EditorE2E, TooShortFileStopsBeforeDrawing) {
  struct Case {
    const char* Key;
    std::function<void(const HostFixture&)> Write;
    const char* Screen;
  };
  const Case cases[] = {
      {"1", [](const HostFixture& fx) { fx.WriteMansion({}, 1); }, "Room 1 of"},
      {"2", [](const HostFixture& fx) { fx.WriteGhosts({}, 1); }, "Ghost 1 of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    c.Write(fx_);
    Start();
    Type(c.Key);
    EXPECT_EQ(session_->WaitExit(), 100) << Dump();
    EXPECT_TRUE(session_->Screen().Contains("Runtime error 100")) << Dump();
    EXPECT_FALSE(session_->Screen().Contains(c.Screen)) << Dump();
  }
}

}  // namespace
