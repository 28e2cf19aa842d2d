#include "door/files/line_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Feeds text to a search in blocks of blockSize bytes; whether it found key.
bool FoundInBlocks(std::string_view text, const std::string& key, size_t blockSize) {
  LineSearch search(key, blockSize);
  for (size_t at = 0;;) {
    const size_t n = std::min(blockSize, text.size() - at);
    std::memcpy(search.Block(), text.data() + at, n);
    at += n;
    if (!search.Take(n)) return search.Found();
  }
}

// The line rules said plainly: the text up to its first Ctrl-Z, lines ended by LF,
// one CR before the LF (or at the text's end) not part of the line, a to z upper-cased.
bool HasLine(std::string text, const std::string& key) {
  text = text.substr(0, text.find('\x1a'));
  for (size_t start = 0; start < text.size();) {
    const size_t lf = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (line == key) return true;
    start = lf + 1;
  }
  return false;
}

struct SearchCase {
  const char* Name;
  std::string Text;
  std::string Key;  // upper case, as the search takes it
  bool Found;
};

const std::string kLong(300, 'x');
const std::string kName = "ABIGAIL BELL-MORTIMER";

const SearchCase kSearches[] = {
    {"a line ended by LF", "ANN\nBOB\n", "BOB", true},
    {"a line ended by CR LF", "ANN\r\nBOB\r\n", "BOB", true},
    {"the first line", "BOB\r\nANN\r\n", "BOB", true},
    {"the last line without its end", "ANN\r\nBOB", "BOB", true},
    {"the last line ending in a lone CR", "ANN\r\nBOB\r", "BOB", true},
    {"a to z taken in upper case", "ann\r\nbob\r\n", "BOB", true},
    {"a long name compared word by word", "ann\r\nabigail bell-mortimer\r\n", kName, true},
    {"a long name differing at its start", "xbigail bell-mortimer\r\n", kName, false},
    {"a long name differing in its middle", "abigail bxll-mortimer\r\n", kName, false},
    {"a byte past z is not upper-cased", "abigail bell{mortimer\r\n", "ABIGAIL BELL[MORTIMER", false},
    {"a byte above 127 is kept", "\x82t\x82\r\n", "\x82T\x82", true},
    {"the key ending a longer line", "XBOB\r\nBOBBY\r\n", "BOB", false},
    {"a CR inside the line", "BOB\rX\r\n", "BOB", false},
    {"CR CR LF keeps one CR in the line", "BOB\r\r\n", "BOB", false},
    {"a Ctrl-Z ends the text", "ANN\r\n\x1a" "BOB\r\n", "BOB", false},
    {"a Ctrl-Z ends the last line", "ANN\r\nBOB\x1a", "BOB", true},
    {"a Ctrl-Z inside the line", "BO\x1a" "B\r\n", "BOB", false},
    {"a line past the cut ending in the key", kLong + "BOB\r\nANN\r\n", "BOB", false},
    {"the key after a line past the cut", kLong + "BOB\r\nBOB\r\n", "BOB", true},
    {"a Ctrl-Z in a line past the cut", kLong + "\x1a\r\nBOB\r\n", "BOB", false},
    {"an empty text", "", "BOB", false},
    {"a key of 254 characters", "a\r\n" + std::string(254, 'k') + "\r\n", std::string(254, 'K'), true},
    {"a line of 255 is no key of 254", std::string(255, 'k') + "\r\n", std::string(254, 'K'), false},
};

}  // namespace

TEST(LineSearch, FindsWholeLinesAtEveryCutOfTheBlocks) {
  for (const SearchCase& c : kSearches) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(HasLine(c.Text, c.Key), c.Found);  // the case says what the rules say
    EXPECT_EQ(FoundInBlocks(c.Text, c.Key, LineSearch::kBlockSize), c.Found);
    for (size_t block = 1; block <= c.Text.size(); ++block)
      EXPECT_EQ(FoundInBlocks(c.Text, c.Key, block), c.Found) << "blocks of " << block;
  }
}

TEST(LineSearch, AgreesWithTheLineRulesOnDrawnTexts) {
  // Texts over a few letters, CR, LF and Ctrl-Z from a fixed seed, long enough for
  // the sixteen-byte steps, each cut into blocks of every size up to its length.
  std::mt19937 pick(21);
  auto draw = [&](size_t most, std::string_view from) {
    std::string s(std::uniform_int_distribution<size_t>(0, most)(pick), ' ');
    for (char& c : s) c = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(pick)];
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    const std::string text = draw(60, round % 3 ? "aAnN\r\n\r\n\x1a" : "aAnN\r\n\n");
    std::string key = draw(round % 2 ? 3 : 12, "ANNA");
    if (key.empty()) key = "A";
    const bool expected = HasLine(text, key);
    for (size_t block = 1; block <= text.size() + 1; ++block)
      ASSERT_EQ(FoundInBlocks(text, key, block), expected) << "round " << round << ", blocks of " << block;
  }
}

TEST(LineSearch, TakesTheKeysItCanFindInPlace) {
  const struct {
    std::string Key;
    bool Taken;
  } cases[] = {
      {"", false},        {"A", true},        {std::string(254, 'K'), true}, {std::string(255, 'K'), false},
      {"ANN\r", false},   {"\rANN", true},    {"ANN\nBOB", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LineSearch::Takes(c.Key), c.Taken) << c.Key.size();
}
