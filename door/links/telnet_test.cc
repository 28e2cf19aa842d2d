/*
 * Feeds telnet byte streams through TelnetFilter and TelnetEscape and compares what comes out with
 * the expected data. Each table case goes in whole, cut in two at every inner position, and byte
 * by byte, so a command must survive any split. FilterChunks starts a fresh filter each time and
 * keeps it across its chunks, so no case inherits another's state.
 */
#include "door/links/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The explicit length keeps NUL bytes: the terminal type case is 13 bytes, but built from the bare
// literal it would stop after 3.
std::string B(const char* bytes, size_t n) { return std::string(bytes, n); }

std::string FilterChunks(const std::vector<std::string>& chunks) {
  TelnetFilter filter;
  std::string out;
  for (const std::string& chunk : chunks) filter.Filter(chunk, out);
  return out;
}

struct TelnetCase {
  const char* Name;
  std::string Input;
  std::string Data;
};

// Some literals are in two pieces because a hex escape takes every hex digit that follows: "\xffb"
// would be one escape, not 0xFF and then b.
const std::vector<TelnetCase> kCases = {
    {"plain data", "abc", "abc"},
    {"doubled iac is one 0xff", "a\xff\xff" "b", "a\xff" "b"},
    {"will echo removed", "\xff\xfb\x01hi", "hi"},
    {"wont removed", "x\xff\xfc\x03y", "xy"},
    {"do removed", "\xff\xfd\x03x", "x"},
    {"dont removed", "\xff\xfe\x22x", "x"},
    {"negotiation of option 255", "\xff\xfb\xffq", "q"},
    {"terminal type", B("\xff\xfa\x18\x00VT100\xff\xf0ok", 13), "ok"},
    {"window size with doubled iac", B("\xff\xfa\x1f\x00\x50\xff\xff\x00\x19\xff\xf0z", 12), "z"},
    {"lone iac inside a subnegotiation", "\xff\xfa\x18\xff\x01x\xff\xf0y", "y"},
    {"nop", "\xff\xf1" "a", "a"},
    {"are you there", "\xff\xf6" "a", "a"},
    {"stray se", "\xff\xf0" "b", "b"},
    {"cr nul kept for the key decoder", B("x\r\0y", 4), B("x\r\0y", 4)},
    {"commands back to back", "\xff\xfb\x01\xff\xfd\x03\xff\xff", "\xff"},
    {"unfinished command", "ab\xff", "ab"},
};

TEST(TelnetFilter, RemovesCommandsSplitAnywhere) {
  for (const TelnetCase& c : kCases) {
    EXPECT_EQ(FilterChunks({c.Input}), c.Data) << c.Name;
    for (size_t at = 1; at < c.Input.size(); ++at) {
      EXPECT_EQ(FilterChunks({c.Input.substr(0, at), c.Input.substr(at)}), c.Data)
          << c.Name << " split at " << at;
    }
    std::vector<std::string> bytes;
    for (char ch : c.Input) bytes.emplace_back(1, ch);
    EXPECT_EQ(FilterChunks(bytes), c.Data) << c.Name << " byte by byte";
  }
}

TEST(TelnetFilter, StateCarriesAcrossCalls) {
  TelnetFilter filter;
  std::string out;
  filter.Filter("\xff\xfa\x18", out);
  filter.Filter("hidden", out);
  // Filter appends, so out is still empty only because the subnegotiation opened two calls earlier
  // swallowed the text.
  EXPECT_EQ(out, "");
  filter.Filter("\xff\xf0shown", out);
  EXPECT_EQ(out, "shown");
}

TEST(TelnetEscape, DoublesEveryIac) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\xff" "b", "a\xff\xff" "b"},
      {"\xff\xff", "\xff\xff\xff\xff"},
  };
  for (const auto& c : cases) {
    std::string out;
    TelnetEscape(c.In, out);
    EXPECT_EQ(out, c.Out);
  }
}

TEST(TelnetEscape, FilterGivesEveryByteBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  std::string escaped;
  TelnetEscape(all, escaped);
  // Of the 256 byte values only 0xFF is doubled, hence 257.
  EXPECT_EQ(escaped.size(), 257u);
  EXPECT_EQ(FilterChunks({escaped}), all);
}

}  // namespace
