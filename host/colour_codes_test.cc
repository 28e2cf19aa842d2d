#include "host/colour_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string DLE = "\x10";

// Every text through the per-character hook, from a fresh state.
std::string ByChar(const std::string& text) {
  PendingBacktick = 0;
  std::string out;
  for (char ch : text) out += TranslateColourChar(ch);
  return out;
}

struct TranslationCase {
  const char* Input;
  std::string ByString;
  std::string ByChar;
};

const TranslationCase kTranslations[] = {
    {"`2Hello", DLE + "C02Hello", DLE + "C02Hello"},
    {"``1", "`" + DLE + "C01", "`" + DLE + "C01"},
    {"```2", "``" + DLE + "C02", "``" + DLE + "C02"},
    {"`bName", "Name", "`bName"},
    {"A`Bb", "Ab", "A`Bb"},
    {"Plain name", "Plain name", "Plain name"},
    {"`0Gate`7!", DLE + "C0AGate" + DLE + "C07!", DLE + "C0AGate" + DLE + "C07!"},
    {"`!`@`#`$`%", DLE + "C0B" + DLE + "C0C" + DLE + "C0D" + DLE + "C0E" + DLE + "C0F",
     DLE + "C0B" + DLE + "C0C" + DLE + "C0D" + DLE + "C0E" + DLE + "C0F"},
    {"`1`3`4`5`6`8`9",
     DLE + "C01" + DLE + "C03" + DLE + "C04" + DLE + "C05" + DLE + "C06" + DLE + "C08" + DLE + "C09",
     DLE + "C01" + DLE + "C03" + DLE + "C04" + DLE + "C05" + DLE + "C06" + DLE + "C08" + DLE + "C09"},
    {"`.                ", "`.                ", "`.                "},
    {"`a`Z", "`a`Z", "`a`Z"},
    // A backtick standing last: copied by the string translation, still waiting in the hook.
    {"end`", "end`", "end"},
    {"`", "`", ""},
    {"", "", ""},
};

TEST(ColourCodes, CasesThroughBothTranslations) {
  for (const TranslationCase& c : kTranslations) {
    EXPECT_EQ(TranslateColourCodes(c.Input), c.ByString) << "string: " << c.Input;
    EXPECT_EQ(ByChar(c.Input), c.ByChar) << "char: " << c.Input;
  }
}

TEST(ColourCodes, PendingBacktickCarriesIntoTheNextText) {
  const struct {
    const char* First;
    const char* Second;
    std::string Joined;
  } cases[] = {
      {"Hi `", "2there", "Hi " + DLE + "C02there"},
      {"Hi `", "xthere", "Hi `xthere"},
      {"``", "%", "`" + DLE + "C0F"},
  };
  for (const auto& c : cases) {
    PendingBacktick = 0;
    std::string out;
    for (char ch : std::string(c.First)) out += TranslateColourChar(ch);
    EXPECT_EQ(PendingBacktick, 1) << c.First;
    for (char ch : std::string(c.Second)) out += TranslateColourChar(ch);
    EXPECT_EQ(out, c.Joined) << c.First << c.Second;
    EXPECT_EQ(PendingBacktick, 0);
  }
}

TEST(ColourCodes, StringTranslationIsCutAt255) {
  std::string many;
  for (int i = 0; i < 100; ++i) many += "`1";
  const std::string out = TranslateColourCodes(many);
  ASSERT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(0, 8), DLE + "C01" + DLE + "C01");
  // 63 whole four-byte commands and three bytes of the 64th.
  EXPECT_EQ(out.substr(248), DLE + "C01" + DLE + "C0");
}

}  // namespace
