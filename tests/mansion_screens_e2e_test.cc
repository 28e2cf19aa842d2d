// glmr-mansion's show and ghost beside a real visit on a pseudo-terminal: the same
// renderer, so the same bytes for the room and for the ghost's encounter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/adventure_visit.h"

using namespace adventure_e2e;

namespace {

// Rooms 1 and 2 carry no name, so the ghost waits in room 3. Room 2's text has
// colour codes, box characters (CP437) and bytes a web page must escape.
std::map<int, RoomSpec> ScreensMansion() {
  return {
      {1, RoomSpec{"", {"A dusty hall."}, {2, 0, 0, 0, 0, 0}}},
      {2, RoomSpec{"", {"`4A cold `%library`0 \xC9\xCD\xBB <script>&", "", "Dust on `8everything`0."}, {0, 1, 0, 0, 3, 0}}},
      {3, RoomSpec{"`8The Attic", {"Old trunks everywhere."}, {0, 0, 0, 0, 0, 2}}},
  };
}

// The colour the exit prompt (and the ghost's question) leaves, light green on
// black, which show and ghost begin with before their screens.
constexpr const char* kPromptColour = "\x1b[0m\x1b[1m\x1b[40m\x1b[32m";
constexpr const char* kClear = "\x1b[2J\x1b[H";

struct ScreensCase {
  const char* Name;
  Link Where;
  const char* Locale;
};

void PrintTo(const ScreensCase& c, std::ostream* os) { *os << c.Name; }

class SameBytes : public ::testing::TestWithParam<ScreensCase> {};

// Runs glmr-mansion on a pseudo-terminal of the locale; gives all it sent.
std::string ToolOnTerminal(const std::vector<std::string>& args, const char* locale) {
  PtyOptions options;
  options.Argv = {GLMR_MANSION_BINARY};
  options.Argv.insert(options.Argv.end(), args.begin(), args.end());
  options.Locale = locale;
  PtySession tool(options);
  EXPECT_EQ(tool.WaitExit(10s), 0) << tool.ScreenDump();
  return tool.Bytes();
}

TEST_P(SameBytes, ShowAndGhostSendWhatTheVisitSends) {
  const ScreensCase& c = GetParam();
  Visit v(c.Where, {32767, 1, 1, 1}, ScreensMansion(), {{7, GhostSpec{"`#Grey Lady", 1, 250}}});
  v.Start({}, c.Locale);
  ASSERT_TRUE(v.WinAndEnter());
  ASSERT_TRUE(v.S().WaitFor("Enter your command, Joe [N,G,?] :")) << v.S().ScreenDump();

  // Walked into room 2 from room 1: from its clear screen to the end of its prompt.
  size_t mark = v.Mark();
  ASSERT_TRUE(v.S().Type("N"));
  ASSERT_TRUE(v.WaitAfter(mark, "] :")) << v.S().ScreenDump();
  std::string sent = v.S().Bytes().substr(mark);
  const size_t clear = sent.find(kClear);
  ASSERT_NE(clear, std::string::npos);
  const std::string room = sent.substr(clear, sent.find("] :", clear) + 3 - clear);
  EXPECT_EQ(v.S().Screen().Row(4), "  A cold library \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 <script>&");

  // The ghost in room 3, captured: the encounter's title screen up to its empty line.
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [S,U,G,?] :", "U"));
  ASSERT_TRUE(v.S().WaitFor("eave it alone?"));
  mark = v.Mark();
  ASSERT_TRUE(v.S().Type("C"));
  ASSERT_TRUE(v.WaitAfter(mark, "Will you eat it?")) << v.S().ScreenDump();
  sent = v.S().Bytes().substr(mark);
  const size_t title = sent.find(kClear);
  const size_t hands = sent.find("The ghost hands");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(hands, std::string::npos);
  const size_t lineEnd = sent.rfind("\r\n", hands);
  ASSERT_GT(lineEnd, title);
  const std::string encounter = sent.substr(title, lineEnd + 2 - title);
  v.S().Type("N ");
  EXPECT_EQ(v.Exit(), 0);

  const std::string dir = v.Fx().ProgDir();
  const std::string shown = ToolOnTerminal({"show", dir, "2", "--name", "Joe"}, c.Locale);
  EXPECT_EQ(EscapeBytes(shown), EscapeBytes(kPromptColour + room + "\x1b[0m\r\n"));

  const std::string ghost = ToolOnTerminal({"ghost", dir, "7"}, c.Locale);
  ASSERT_EQ(EscapeBytes(ghost.substr(0, std::string(kPromptColour).size() + encounter.size())),
            EscapeBytes(kPromptColour + encounter));
  const std::string words = ghost.substr(std::string(kPromptColour).size() + encounter.size());
  EXPECT_NE(words.find("gift 1, times 250: GiftValue1 += 250"), std::string::npos) << EscapeBytes(words);
  EXPECT_NE(words.find("met in 1 visit in 1, waiting in one of the 1 named rooms 1 to 499"), std::string::npos)
      << EscapeBytes(words);
}

INSTANTIATE_TEST_SUITE_P(Screens, SameBytes,
                         ::testing::Values(ScreensCase{"CallerOnStandardIoInTheCodePage", Link::Remote, "C"},
                                           ScreensCase{"LocalScreenInUtf8", Link::Local, "C.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
