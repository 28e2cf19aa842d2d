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
    DropFileDir.clear();
    HostDirTest::TearDown();
  }
  static std::string Separator() {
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
    unlink((dir_ + "LOGNOW.TXT").c_str());
    if (c.Existing) Write("LOGNOW.TXT", c.Existing);
    DropFileDir = dir_;
    WriteNews(c.Text, c.WithSeparator);
    EXPECT_EQ(Read("LOGNOW.TXT"), c.Expected) << c.Name;
  }
}

TEST_F(NewsTest, EmptyDirectoryMeansTheCurrentOne) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  DropFileDir.clear();
  WriteNews("here", true);
  EXPECT_EQ(Read("LOGNOW.TXT"), "  here\r\n" + Separator() + "\r\n");
}

TEST_F(NewsTest, DirectoryWithoutItsSlashGetsOne) {
  DropFileDir = dir_.substr(0, dir_.size() - 1);
  WriteNews("slash", false);
  EXPECT_EQ(Read("LOGNOW.TXT"), "  slash\r\n");
}

TEST_F(NewsTest, LowerCaseNewsFileIsTheHostsFile) {
  Write("lognow.txt", "  first\r\n");
  DropFileDir = dir_;
  WriteNews("second", false);
  EXPECT_FALSE(Exists("LOGNOW.TXT"));
  EXPECT_EQ(Read("lognow.txt"), "  first\r\n  second\r\n");
}

}  // namespace
