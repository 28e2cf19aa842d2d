/*
 * Checks the pure helpers of the record editors: stepping with wrap-around, the highest record as
 * a number and as text, case folding and key lookup. Each test runs small tables of inputs and
 * results, so no file, buffer or screen is needed. The values sit mainly at the edges, where
 * 16-bit arithmetic or a range test would go wrong.
 */
#include "editor/record_editor.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordStepping, CyclesThroughOneToHighest) {
  struct Case {
    int16_t From;
    int32_t Highest;
    int16_t Next;
    int16_t Previous;
  };
  // Record 0 steps on to 1 and back to the highest. With a single record both directions stay on
  // 1.
  const Case cases[] = {
      {1, 500, 2, 500},   {2, 500, 3, 1},       {500, 500, 1, 499}, {0, 500, 1, 500},
      {1, 1, 1, 1},       {1001, 1001, 1, 1000}, {32767, 32767, 1, 32766},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextRecord(c.From, c.Highest), c.Next) << c.From << " of " << c.Highest;
    EXPECT_EQ(PreviousRecord(c.From, c.Highest), c.Previous) << c.From << " of " << c.Highest;
  }
}

TEST(RecordStepping, HighestRecordFitsARecordNumber) {
  // From 32768 records on, the result stays at 32767, the largest int16_t.
  const std::vector<std::pair<uint16_t, int32_t>> cases = {
      {501, 500}, {1002, 1001}, {2, 1}, {1, 0}, {32768, 32767}, {65535, 32767}};
  for (auto [count, highest] : cases) EXPECT_EQ(HighestRecord(count), highest) << count;
}

TEST(RecordStepping, HighestTextIsUnsigned) {
  const std::vector<std::pair<uint16_t, std::string>> cases = {
      {501, "500"}, {1002, "1001"}, {1, "0"}, {0, "65535"}, {65535, "65534"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(HighestText(count), text) << count;
}

TEST(EditorKeys, UpperKeyFoldsLettersOnly) {
  // '{' directly follows 'z' in ASCII, so it guards the upper bound. 0 must survive because the
  // editors use it to recognise extended keys.
  const std::vector<std::pair<uint8_t, uint8_t>> cases = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {27, 27}, {0, 0}, {0x82, 0x82}, {'{', '{'}};
  for (auto [key, upper] : cases) EXPECT_EQ(UpperKey(key), upper) << int(key);
}

TEST(EditorKeys, LookupFindsEntryOrRedraw) {
  constexpr EditorKey table[] = {{'A', EditorAction::Next}, {'B', EditorAction::EditLine, 4}};
  EXPECT_EQ(LookupKey(table, 'A').Action, EditorAction::Next);
  EditorCommand b = LookupKey(table, 'B');
  EXPECT_EQ(b.Action, EditorAction::EditLine);
  EXPECT_EQ(b.Arg, 4);
  EXPECT_EQ(LookupKey(table, 'C').Action, EditorAction::Redraw);
}

}  // namespace
