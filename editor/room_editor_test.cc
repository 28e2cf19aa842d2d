/*
 * Builds room records and key codes by hand and compares what RoomScreenLines and RoomKeyCommand
 * return with written-out expectations. The screen tests pin the text of rows, control bytes
 * included, and the field number that ties a row to its exit. The key tests pin an action and its
 * argument, first for raw key codes and then for lower-case letters that UpperKey has folded
 * beforehand.
 */
#include "editor/room_editor.h"

#include <gtest/gtest.h>

namespace {

// The literals break after each \x10 because a hex escape takes in every hex digit that follows
// it; "\x10C0E" would be one oversized escape.
const char* const HelpLine =
    "\x10" "C0E< \x10" "C0FPrevious, \x10" "C0E> \x10" "C0FNext, \x10" "C0EESC \x10" "C0FQuit, \x10"
    "C0E1-6 \x10" "C0F edit description.\x10" "C05";

// The design's texts write ^P for the control byte 0x10.
std::string Dle(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a caret followed directly by P is replaced, and the P is skipped with it; any other
    // caret is copied.
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == 'P') {
      out.push_back('\x10');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

TEST(RoomScreen, BlankRoomOfNewFile) {
  RoomRecord room;
  std::vector<ScreenLine> lines = RoomScreenLines(1, 501, room);
  // A count of 501 must show as "of 500", one less than the file's records. Rows that belong to no
  // exit carry field -1.
  const std::vector<std::pair<std::string, int>> expected = {
      {Dle("^PC0FRoom ^PC071^PC0F of ^PC0F500"), -1},
      {"", -1},
      {Dle("^PC03R^PC05oom name : ^PC0B"), -1},
      {Dle("^PC03N^PC05orth : ^PC0B0"), North},
      {Dle("^PC03S^PC05outh : ^PC0B0"), South},
      {Dle("^PC03E^PC05ast  : ^PC0B0"), East},
      {Dle("^PC03W^PC05est  : ^PC0B0"), West},
      {Dle("^PC03U^PC05p    : ^PC0B0"), Up},
      {Dle("^PC03D^PC05own  : ^PC0B0"), Down},
      {"", -1},
      {HelpLine, -1},
  };
  // Stops the test on a wrong count, since the loop below would index past the end of expected.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Text, expected[i].first) << i;
    EXPECT_EQ(lines[i].Field, expected[i].second) << i;
  }
}

TEST(RoomScreen, EmptyDescriptionLinesTakeNoRow) {
  RoomRecord room;
  room.Name = "Great `2Hall";
  room.Description[1] = "Dust everywhere.";
  room.Description[4] = "A cold draught.";
  room.Exit = {2, 0, -3, 500, 0, 32767};
  std::vector<ScreenLine> lines = RoomScreenLines(-2, 1, room);
  // Room line, blank, name, two filled description lines, six exits, blank and help make 13; the
  // unfilled description lines add nothing.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0].Text, Dle("^PC0FRoom ^PC07-2^PC0F of ^PC0F0"));
  EXPECT_EQ(lines[2].Text, Dle("^PC03R^PC05oom name : ^PC0BGreat `2Hall"));
  EXPECT_EQ(lines[3].Text, Dle("^PC0FDust everywhere."));
  EXPECT_EQ(lines[4].Text, Dle("^PC0FA cold draught."));
  const char* values[] = {"2", "0", "-3", "500", "0", "32767"};
  for (int exit = 0; exit < 6; ++exit) {
    const ScreenLine& line = lines[5 + exit];
    EXPECT_EQ(line.Field, exit);
    // Compares only the tail of the row, as long as the expected value: the last five characters
    // for 32767.
    EXPECT_EQ(line.Text.substr(line.Text.size() - std::string(values[exit]).size()), values[exit]);
  }
}

TEST(RoomKeys, TableOfKeys) {
  struct Case {
    uint8_t Key;
    bool Extended;
    EditorAction Action;
    int Arg;
  };
  // 75 and 77 are also the codes of 'K' and 'M', so the extended flag alone decides: extended they
  // move between records, plain they only redraw. Escape is the reverse and quits only when not
  // extended.
  const Case cases[] = {
      {'1', false, EditorAction::EditLine, 1}, {'6', false, EditorAction::EditLine, 6},
      {'R', false, EditorAction::EditName, 0}, {'N', false, EditorAction::EditExit, North},
      {'S', false, EditorAction::EditExit, South}, {'E', false, EditorAction::EditExit, East},
      {'W', false, EditorAction::EditExit, West}, {'U', false, EditorAction::EditExit, Up},
      {'D', false, EditorAction::EditExit, Down}, {'+', false, EditorAction::Next, 0},
      {'-', false, EditorAction::Previous, 0},  {'*', false, EditorAction::Jump, 0},
      {'>', false, EditorAction::Next, 0},      {'<', false, EditorAction::Previous, 0},
      {27, false, EditorAction::Quit, 0},       {77, true, EditorAction::Next, 0},
      {75, true, EditorAction::Previous, 0},    {72, true, EditorAction::Jump, 0},
      {80, true, EditorAction::Redraw, 0},      {'0', false, EditorAction::Redraw, 0},
      {'7', false, EditorAction::Redraw, 0},    {'X', false, EditorAction::Redraw, 0},
      {'K', false, EditorAction::Redraw, 0},    {'M', false, EditorAction::Redraw, 0},
      {'r', false, EditorAction::Redraw, 0},    {27, true, EditorAction::Redraw, 0},
  };
  for (const Case& c : cases) {
    EditorCommand command = RoomKeyCommand(c.Key, c.Extended);
    EXPECT_EQ(command.Action, c.Action) << int(c.Key) << (c.Extended ? " extended" : "");
    EXPECT_EQ(command.Arg, c.Arg) << int(c.Key);
  }
}

TEST(RoomKeys, LettersInEitherCase) {
  // A letter typed in lower case, as the editor's loop folds it.
  const struct {
    char Letter;
    EditorAction Action;
    int Arg;
  } cases[] = {
      {'r', EditorAction::EditName, 0},     {'n', EditorAction::EditExit, North},
      {'s', EditorAction::EditExit, South}, {'e', EditorAction::EditExit, East},
      {'w', EditorAction::EditExit, West},  {'u', EditorAction::EditExit, Up},
      {'d', EditorAction::EditExit, Down},
  };
  for (const auto& c : cases) {
    // RoomKeyCommand answers a plain 'r' with Redraw, so the fold has to come first.
    const EditorCommand command = RoomKeyCommand(UpperKey(uint8_t(c.Letter)), false);
    EXPECT_EQ(command.Action, c.Action) << c.Letter;
    EXPECT_EQ(command.Arg, c.Arg) << c.Letter;
  }
}

}  // namespace
