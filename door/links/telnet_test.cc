#include "door/links/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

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
  EXPECT_EQ(out, "");
  filter.Filter("\xff\xf0shown", out);
  EXPECT_EQ(out, "shown");
}

// Negotiation: what the client sends after our two offers, and what we answer.
struct NegotiationCase {
  const char* Name;
  std::string Received;
  std::string Replies;
};

const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";

const std::vector<NegotiationCase> kNegotiations = {
    {"nothing back (a client that negotiated with the BBS)", "", ""},
    {"offers accepted", "\xff\xfd\x01\xff\xfd\x03", ""},
    {"a request for the state in force is not answered", "\xff\xfd\x01\xff\xfd\x01\xff\xfd\x01", ""},
    {"offer refused, then asked for", "\xff\xfe\x01\xff\xfd\x01", "\xff\xfb\x01"},
    {"turned off after it was on", "\xff\xfd\x01\xff\xfe\x01\xff\xfe\x01", "\xff\xfc\x01"},
    {"client echo refused once", "\xff\xfb\x01\xff\xfb\x01", "\xff\xfe\x01"},
    {"client suppresses go-ahead", "\xff\xfb\x03\xff\xfb\x03", "\xff\xfd\x03"},
    {"client stops suppressing go-ahead", "\xff\xfb\x03\xff\xfc\x03", "\xff\xfd\x03\xff\xfe\x03"},
    {"window size and terminal type refused once",
     "\xff\xfb\x1f\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x18", "\xff\xfe\x1f\xff\xfe\x18"},
    {"unsupported option of ours refused once", "\xff\xfd\x18\xff\xfd\x18", "\xff\xfc\x18"},
    {"refusal of what is off is not answered", "\xff\xfc\x1f\xff\xfe\x18", ""},
    {"binary either way", "\xff\xfd\x00\xff\xfb\x00\xff\xfd\x00"s, "\xff\xfb\x00\xff\xfd\x00"s},
    {"option 255", "\xff\xfb\xff\xff\xfd\xff", "\xff\xfe\xff\xff\xfc\xff"},
};

TEST(TelnetNegotiation, AnswersByTheQMethodSplitAnywhere) {
  for (const NegotiationCase& c : kNegotiations) {
    for (size_t at = 0; at <= c.Received.size(); ++at) {
      TelnetFilter filter;
      std::string replies;
      filter.Options().Offer(replies);
      EXPECT_EQ(replies, kOffers);
      replies.clear();
      std::string data;
      filter.Filter(c.Received.substr(0, at), data, replies);
      filter.Filter(c.Received.substr(at), data, replies);
      EXPECT_EQ(data, "") << c.Name;
      EXPECT_EQ(replies, c.Replies) << c.Name << " split at " << at;
    }
  }
}

TEST(TelnetNegotiation, OffersOnceAndTracksWhatIsInForce) {
  TelnetOptions options;
  std::string replies;
  options.Offer(replies);
  options.Offer(replies);
  EXPECT_EQ(replies, kOffers);
  EXPECT_FALSE(options.Ours(1));
  replies.clear();
  options.Received(253, 1, replies);  // DO ECHO
  options.Received(254, 3, replies);  // DONT SUPPRESS-GO-AHEAD
  options.Received(251, 3, replies);  // WILL SUPPRESS-GO-AHEAD
  EXPECT_EQ(replies, "\xff\xfd\x03");
  EXPECT_TRUE(options.Ours(1));
  EXPECT_FALSE(options.Ours(3));
  EXPECT_TRUE(options.Theirs(3));
  EXPECT_FALSE(options.Theirs(1));
}

// Two peers that both follow these rules and both offer: every exchange ends.
TEST(TelnetNegotiation, TwoPeersComeToRest) {
  TelnetFilter a, b;
  std::string toB, toA, data;
  a.Options().Offer(toB);
  b.Options().Offer(toA);
  int rounds = 0;
  while ((!toA.empty() || !toB.empty()) && rounds < 10) {
    std::string nextA, nextB;
    b.Filter(toB, data, nextA);
    a.Filter(toA, data, nextB);
    toA = nextA;
    toB = nextB;
    ++rounds;
  }
  EXPECT_LE(rounds, 3);
  EXPECT_EQ(data, "");
  // Neither lets the other echo; both suppress go-ahead.
  EXPECT_FALSE(a.Options().Ours(1));
  EXPECT_TRUE(a.Options().Ours(3));
  EXPECT_TRUE(a.Options().Theirs(3));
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
  EXPECT_EQ(escaped.size(), 257u);
  EXPECT_EQ(FilterChunks({escaped}), all);
}

}  // namespace
