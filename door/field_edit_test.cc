/*
 * Checks the editing of an input field key by key, without a screen, and the number and directory
 * helpers that go with it. A field is opened with a start text and a maximum length, FieldKey
 * takes one key at a time and reports what changed, and FieldResult gives the answer once a key
 * has finished the entry. The remaining tests run tables through the padding, width and parsing of
 * numbers and the form of a directory answer.
 */
#include "door/field_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FieldCase {
  // Becomes the last part of the test's name, so it must be unique and hold letters and digits
  // only.
  const char* Name;
  std::string Start;
  size_t MaxLength;
  std::string Keys;  // the last key is the one that ends the entry
  std::string Result;
};

class FieldKeysTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldKeysTest, GivesTheResult) {
  const FieldCase& c = GetParam();
  InputField field = OpenField(c.Start, c.MaxLength);
  for (size_t i = 0; i + 1 < c.Keys.size(); ++i) {
    // A key that finished the entry too early would leave the rest of the row untested, so the
    // case stops here.
    ASSERT_NE(FieldKey(field, uint8_t(c.Keys[i])), FieldChange::Finished) << "key " << i;
    // The start text is not cut to the maximum: "old" opens with a maximum of 0. The longer of the
    // two is therefore the bound.
    EXPECT_LE(field.Text.size(), std::max(c.MaxLength, c.Start.size()));
  }
  ASSERT_EQ(FieldKey(field, uint8_t(c.Keys.back())), FieldChange::Finished);
  EXPECT_EQ(FieldResult(field), c.Result);
}

// Literals such as "ab\x7f" "c\r" are split because a hex escape takes in every hex digit after
// it, and 'c' is one. A zero byte would end the literal when it becomes a std::string, so the
// extended key has tests of its own below.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeysTest,
    ::testing::Values(
        FieldCase{"EnterKeepsStart", "Hall", 40, "\r", "Hall"},
        FieldCase{"LineFeedIsEnter", "Hall", 40, "\n", "Hall"},
        FieldCase{"FirstKeyClears", "Hall", 40, "Attic\r", "Attic"},
        FieldCase{"StopsAtMaximum", "", 3, "abcdef\r", "abc"},
        FieldCase{"BackspaceEditsStart", "Hall", 40, "\b\r", "Hal"},
        FieldCase{"DeleteIsBackspace", "Hall", 40, "ab\x7f" "c\r", "ac"},
        FieldCase{"TypedThenErasedKeepsStart", "Hall", 40, "x\b\r", "Hall"},
        FieldCase{"EmptyStartEmptyResult", "", 75, "\r", ""},
        FieldCase{"ControlKeysIgnored", "", 10, "\x1b\t\x01" "a\r", "a"},
        FieldCase{"HighBytesAreText", "", 10, "caf\x82\r", "caf\x82"},
        FieldCase{"NoRoomNothingTyped", "old", 0, "xyz\r", "old"},
        FieldCase{"BackspaceOnEmptyIgnored", "", 5, "\b\bok\r", "ok"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.Name); });

TEST(FieldKey, ReportsEachChangeForTheDrawing) {
  InputField field = OpenField("Hall", 3);
  // The rows share one field, so their order counts: the tab leaves "Hall", x replaces it, y and z
  // fill the three places, w finds no room, and 8 takes the z away, leaving "xy".
  const std::vector<std::pair<uint8_t, FieldChange>> steps = {
      {'\t', FieldChange::Ignored}, {'x', FieldChange::Replaced}, {'y', FieldChange::Appended},
      {'z', FieldChange::Appended}, {'w', FieldChange::Ignored},  {8, FieldChange::Erased},
      {0, FieldChange::Extended},   {13, FieldChange::Finished},
  };
  for (auto [key, change] : steps) EXPECT_EQ(FieldKey(field, key), change) << int(key);
  EXPECT_EQ(field.Text, "xy");
}

TEST(FieldKey, ExtendedKeyChangesNothing) {
  InputField field = OpenField("42", 5);
  EXPECT_EQ(FieldKey(field, 0), FieldChange::Extended);
  // An extended key as the first key does not count as typing.
  EXPECT_FALSE(field.Typed);
  EXPECT_EQ(field.Text, "42");
}

TEST(NumberField, WidthIsTheMaximumsDecimalLength) {
  // A maximum of 0 still needs one digit.
  const std::vector<std::pair<int32_t, size_t>> cases = {
      {0, 1}, {9, 1}, {255, 3}, {500, 3}, {1001, 4}, {32767, 5}, {2147483647, 10}};
  for (auto [maximum, width] : cases) EXPECT_EQ(NumberFieldWidth(maximum), width) << maximum;
}

TEST(NumberField, PadsWithZerosAfterTheSign) {
  struct Case {
    int32_t Value;
    size_t Width;
    const char* Text;
  };
  // The width counts the sign, so -5 in 5 places has four digits, and a number longer than the
  // width is not cut. The lowest value is written as a subtraction because 2147483648 does not fit
  // an int literal.
  const Case cases[] = {{5, 3, "005"},       {0, 3, "000"},         {255, 3, "255"},
                        {1234, 3, "1234"},   {-5, 5, "-0005"},      {-32768, 5, "-32768"},
                        {32767, 5, "32767"}, {-2147483647 - 1, 1, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(PadNumber(c.Value, c.Width), c.Text) << c.Value;
}

TEST(NumberField, ParsesOnlyWholeNumbers) {
  struct Case {
    const char* Text;
    bool Valid;
    int64_t Value;
  };
  const Case cases[] = {
      {"123", true, 123},  {"007", true, 7},      {"-5", true, -5},   {"+7", true, 7},
      {" 42 ", true, 42},  {"-32768", true, -32768}, {"", false, 0},  {"-", false, 0},
      {"12a", false, 0},   {"abc", false, 0},     {"1 2", false, 0},  {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 999, so a parse that reports success without storing a number is caught.
    int64_t value = 999;
    EXPECT_EQ(ParseFieldNumber(c.Text, value), c.Valid) << c.Text;
    if (c.Valid) EXPECT_EQ(value, c.Value) << c.Text;
  }
}

TEST(NumberField, HugeNumbersStayOutOfRange) {
  int64_t value = 0;
  ASSERT_TRUE(ParseFieldNumber("99999999999999999999999", value));
  // Too many digits still count as a valid number, but the value must lie outside 32 bits, so that
  // a range check turns it down instead of meeting a wrapped one.
  EXPECT_GT(value, int64_t(INT32_MAX));
  ASSERT_TRUE(ParseFieldNumber("-99999999999999999999999", value));
  EXPECT_LT(value, int64_t(INT32_MIN));
}

TEST(DirectoryAnswer, AddsSlashKeepsCase) {
  // Blanks around the answer go first, so a blank answer becomes "" and not "/". A final "/" or
  // ":" gets no slash added.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"    ", ""},
      {"/srv/Kaxo", "/srv/Kaxo/"},
      {"/srv/Kaxo/", "/srv/Kaxo/"},
      {"C:", "C:"},
      {"  relative/Dir  ", "relative/Dir/"},
      {"a", "a/"},
  };
  for (const auto& [typed, answer] : cases) EXPECT_EQ(DirectoryAnswer(typed), answer) << typed;
}

}  // namespace
