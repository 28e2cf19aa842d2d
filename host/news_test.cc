/*
 * Checks the news writer by the bytes it leaves on disk and the news renderer by the strings it
 * returns. The writer tests point the global DropFileDir at a directory, call WriteNews and read
 * the file back, so path rules and CR LF endings are checked together. The rendering test touches
 * no file: it gives each case's DOS bytes to RenderNews twice, with colour off and on.
 */
#include "host/news.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "door/door.h"
#include "host/host_test_support.h"

namespace {

class NewsTest : public HostDirTest {
 protected:
  void TearDown() override {
    // DropFileDir is a global that outlives the test, so it is emptied for whichever test runs
    // next.
    DropFileDir.clear();
    HostDirTest::TearDown();
  }
  static std::string Separator() {
    // Built from its parts so the spaces can be counted: 2 + 32 + 21 = 55 characters, the size
    // SeparatorIsExact expects.
    return "`." + std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-";
  }
};

TEST_F(NewsTest, SeparatorIsExact) {
  const std::string separator = NewsSeparator;
  EXPECT_EQ(separator.size(), 55u);
  EXPECT_EQ(separator, Separator());
}

TEST_F(NewsTest, ItemsAreAppendedToTheHostsNews) {
  const struct {
    const char* Name;
    const char* Existing;  // null: no file yet
    const char* Text;
    bool WithSeparator;
    std::string Expected;
  } cases[] = {
      {"missing file created", nullptr, "`2Bob beat the skeleton", true,
       "  `2Bob beat the skeleton\r\n" + Separator() + "\r\n"},
      {"appended after other items", "  old\r\n", "new", true, "  old\r\n  new\r\n" + Separator() + "\r\n"},
      {"without the separator", nullptr, "plain", false, "  plain\r\n"},
      {"empty text", nullptr, "", false, "  \r\n"},
  };
  for (const auto& c : cases) {
    // The cases share one directory; without this, a case with a null Existing would append to the
    // file of the case before.
    unlink((dir_ + "LOGNOW.TXT").c_str());
    if (c.Existing) Write("LOGNOW.TXT", c.Existing);
    DropFileDir = dir_;
    WriteNews(c.Text, c.WithSeparator);
    EXPECT_EQ(Read("LOGNOW.TXT"), c.Expected) << c.Name;
  }
}

TEST_F(NewsTest, EmptyDirectoryMeansTheCurrentOne) {
  // The news must land in the working directory, so the test moves there first; the assert stops
  // it before a failed chdir could send the line elsewhere.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  DropFileDir.clear();
  WriteNews("here", true);
  EXPECT_EQ(Read("LOGNOW.TXT"), "  here\r\n" + Separator() + "\r\n");
}

TEST_F(NewsTest, DirectoryWithoutItsSlashGetsOne) {
  // Cutting the last character takes off the slash, which WriteNews then has to put back before
  // the file name.
  DropFileDir = dir_.substr(0, dir_.size() - 1);
  WriteNews("slash", false);
  EXPECT_EQ(Read("LOGNOW.TXT"), "  slash\r\n");
}

TEST_F(NewsTest, LowerCaseNewsFileIsTheHostsFile) {
  Write("lognow.txt", "  first\r\n");
  DropFileDir = dir_;
  WriteNews("second", false);
  // An upper-case file here would be a second news file beside the host's own.
  EXPECT_FALSE(Exists("LOGNOW.TXT"));
  EXPECT_EQ(Read("lognow.txt"), "  first\r\n  second\r\n");
}

TEST(RenderNews, ColourCodesBecomeTerminalColoursOrGo) {
  // Backtick 0 is expected as colour 10, while 1, 2, 3 and 7 keep their own numbers.
  const std::string green = AnsiColour(0, 2), bright = AnsiColour(0, 10), grey = AnsiColour(0, 7);
  // Expected only after text that set a colour; lines without codes come out the same in both
  // modes.
  const std::string reset = "\x1b[0m";
  const struct {
    const char* Name;
    std::string File;
    std::string Plain;
    std::string Coloured;
  } cases[] = {
      {"VictoryItemWithItsSeparator",
       "  Joe `0has beaten the skeleton and entered the `7Gloomry `3Mansion`2.\r\n"
       "`.                                `2-`0=`2-`0=`2-`0=`2-\r\n",
       "  Joe has beaten the skeleton and entered the Gloomry Mansion.\n"
       "`.                                -=-=-=-\n",
       "  Joe " + bright + "has beaten the skeleton and entered the " + grey + "Gloomry " + AnsiColour(0, 3) +
           "Mansion" + green + ".\n`.                                " + green + "-" + bright + "=" + green + "-" +
           bright + "=" + green + "-" + bright + "=" + green + "-\n" + reset},
      {"NoCodesNoColour", "  Quiet day.\r\n", "  Quiet day.\n", "  Quiet day.\n"},
      {"BareLineFeedsAndCtrlZEnd", "one\ntwo\x1A" "three\r\n", "one\ntwo\n", "one\ntwo\n"},
      {"DoubledBacktickAndB", "``1a`Bb`x\r\n", "`ab`x\n", "`" + AnsiColour(0, 1) + "ab`x\n" + reset},
      {"DoorCommandsOfANameAndTheBrightBackground", "\x10" "C0EJoe\x10" "C9Fx\x10" "F3y\r\n", "Joexy\n",
       AnsiColour(0, 14) + "Joe" + AnsiColour(1, 0x8f) + "x" + AnsiColour(1, 3) + "y\n" + reset},
      {"Cp437LettersAndBoxAsUtf8", "\x8e\x99 \xc9\xcd\xbb\r\n", "ÄÖ ╔═╗\n", "ÄÖ ╔═╗\n"},
      // Escape and bell bytes in someone's news would act on the terminal: shown as pictures.
      {"ControlBytesAsPictures", "a\x1b[2Jb\x07\r\n", "a←[2Jb•\n", "a←[2Jb•\n"},
      {"CommandCutByTheLineEndShowsAsText", "ab\x10" "C\r\nc\r\n", "abC\nc\n", "abC\nc\n"},
      // Cursor, clearing, target and pause commands have no place in a listing.
      {"OtherCommandsLeftOut", "a\x10W\x10X05b\x10Z\x10#c\x10P1d\r\n", "abcd\n", "abcd\n"},
      {"UnknownCommandShowsAsText", "a\x10Kb\r\n", "aKb\n", "aKb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RenderNews(c.File, false), c.Plain);
    EXPECT_EQ(RenderNews(c.File, true), c.Coloured);
  }
}

}  // namespace
