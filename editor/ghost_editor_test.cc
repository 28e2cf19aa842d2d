/*
 * Checks the ghost editor's drawing and key handling without a console or a record file. One test
 * builds the screen lines from a record made in memory and compares text and field index line by
 * line. The other runs key codes through GhostKeyCommand, first as given and then folded by
 * UpperKey, as the editor's loop does.
 */
#include "editor/ghost_editor.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(GhostScreen, Lines) {
  GhostRecord ghost;
  ghost.Name = "Lady Grey";
  ghost.Gift = 255;
  // The lowest 16-bit value shows that the sign is drawn and nothing is cut off.
  ghost.Times = -32768;
  std::vector<ScreenLine> lines = GhostScreenLines(7, 1002, ghost);
  // The literals are split after \x10 because a hex escape takes in as many hex digits as follow;
  // unsplit, the C and the digits behind it would join the escape.
  const std::vector<std::pair<std::string, int>> expected = {
      {"\x10" "C0FGhost \x10" "C077\x10" "C0F of \x10" "C081001", -1},
      {"", -1},
      {"\x10" "C05Ghost \x10" "C03N\x10" "C05ame  : \x10" "C0BLady Grey", -1},
      {"\x10" "C03G\x10" "C05ift       : \x10" "C0B255", GiftField},
      {"\x10" "C03T\x10" "C05imes gift : \x10" "C0B-32768", TimesField},
      {"", -1},
      {"\x10" "C0E< \x10" "C0FPrevious, \x10" "C0E> \x10" "C0FNext, \x10" "C0EESC \x10" "C0FQuit.\x10" "C05", -1},
  };
  // ASSERT stops the test here on a mismatch, so the loop cannot index past the end of expected.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Text, expected[i].first) << i;
    EXPECT_EQ(lines[i].Field, expected[i].second) << i;
  }
}

TEST(GhostKeys, TableOfKeys) {
  struct Case {
    uint8_t Key;
    bool Extended;
    EditorAction Action;
  };
  // Code 72, the Up arrow, gives Redraw here. So does a lower-case 'g', since GhostKeyCommand does
  // no folding itself.
  const Case cases[] = {
      {'N', false, EditorAction::EditName}, {'G', false, EditorAction::EditGift},
      {'T', false, EditorAction::EditTimes}, {'+', false, EditorAction::Next},
      {'-', false, EditorAction::Previous}, {'*', false, EditorAction::Jump},
      {'>', false, EditorAction::Next},     {'<', false, EditorAction::Previous},
      {27, false, EditorAction::Quit},      {77, true, EditorAction::Next},
      {75, true, EditorAction::Previous},   {72, true, EditorAction::Redraw},
      {'R', false, EditorAction::Redraw},   {'1', false, EditorAction::Redraw},
      {'S', false, EditorAction::Redraw},   {'g', false, EditorAction::Redraw},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GhostKeyCommand(c.Key, c.Extended).Action, c.Action) << int(c.Key) << (c.Extended ? " extended" : "");
  }
  // A letter typed in lower case, as the editor's loop folds it.
  const std::pair<char, EditorAction> lower[] = {
      {'n', EditorAction::EditName}, {'g', EditorAction::EditGift}, {'t', EditorAction::EditTimes}};
  for (const auto& [letter, action] : lower)
    EXPECT_EQ(GhostKeyCommand(UpperKey(uint8_t(letter)), false).Action, action) << letter;
}

}  // namespace
