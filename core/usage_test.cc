/*
 * Checks the three answers the program can give about itself: which parameter counts as an info
 * word, the shape of the version string, and the content and line width of the usage text.
 */
#include "core/usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

TEST(InfoWords, FirstOneOnTheLineActsAndOthersAreLeftAlone) {
  const struct {
    std::vector<std::string> Params;
    InfoWord Expected;
  } cases[] = {
      {{}, InfoWord::None},
      {{"--help"}, InfoWord::Help},
      {{"-h"}, InfoWord::Help},
      {{"/?"}, InfoWord::Help},
      {{"--HELP"}, InfoWord::Help},
      {{"--version"}, InfoWord::Version},
      {{"--Version"}, InfoWord::Version},
      {{"/N3", "EDIT", "--help"}, InfoWord::Help},
      {{"--version", "--help"}, InfoWord::Version},
      {{"-h", "--version"}, InfoWord::Help},
      // Neither: left to the command words and the door switches as before.
      {{"--helpme"}, InfoWord::None},
      {{"-help"}, InfoWord::None},
      {{"-?"}, InfoWord::None},
      {{"/h"}, InfoWord::None},
      {{"-h3"}, InfoWord::None},  // the socket-handle switch
      {{"/?x"}, InfoWord::None},
      {{"help"}, InfoWord::None},
      {{"version"}, InfoWord::None},
      {{"-V"}, InfoWord::None},
      {{"/N1", "/P/bbs/--help/"}, InfoWord::None},
  };
  for (const auto& c : cases) {
    // Joins the case's parameters so that a failure shows which row broke; the row without
    // parameters prints an empty line.
    std::string line;
    for (const std::string& p : c.Params) line += p + " ";
    EXPECT_EQ(FindInfoWord(c.Params), c.Expected) << line;
  }
}

TEST(InfoWords, VersionIsTheProjectsThreeNumbers) {
  // regex_match must cover the whole string, so "1.2" and "1.2.3-x" both fail while "1.20.3"
  // passes.
  EXPECT_TRUE(std::regex_match(GlmrVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << GlmrVersion();
}

TEST(InfoWords, UsageNamesEveryCommandWordAndSwitchWithinEightyColumns) {
  const std::string& usage = GlmrUsageText();
  // The search is case-sensitive, and EXPECT lets one run report every missing name.
  for (const char* name : {"EDIT", "INSTALL", "UNINSTALL", "TEST", "/T<type>", "/N<node>", "/P<dir>",
                           "/M<minutes>", "/I<seconds>", "/STDIO", "/D<device>", "/H<fd>", "/RAW", "/UTF8",
                           "--help", "-h", "/?", "--version", "Exit status"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  size_t start = 0;
  while (start < usage.size()) {
    size_t end = usage.find('\n', start);
    // Must stop the test here: npos + 1 wraps to 0, so going on would restart the scan from the
    // top without end.
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    // The line end is not counted: a line from 0 with its '\n' at 80 just fits, at 81 it fails.
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
