/*
 * Checks the splitter on texts held in memory and the whole-file reader on files in the fixture's
 * directory. The two are tested apart: no case splits bytes read from disk.
 */
#include "host/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TextLines, SplitsDosText) {
  const struct {
    const char* Name;
    std::string Bytes;
    size_t MaxLines;
    size_t MaxLength;
    Lines Expected;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", NoLineLimit, NoLineLimit, {"a", "b"}},
      {"lf only", "a\nb\n", NoLineLimit, NoLineLimit, {"a", "b"}},
      {"mixed, no last ending", "a\r\nb\nc", NoLineLimit, NoLineLimit, {"a", "b", "c"}},
      {"ctrl-z ends", "a\r\nb\r\n\x1a" "c\r\n", NoLineLimit, NoLineLimit, {"a", "b"}},
      {"ctrl-z inside a line", "a\r\nb\x1a" "c\r\n", NoLineLimit, NoLineLimit, {"a", "b"}},
      {"empty text", "", NoLineLimit, NoLineLimit, {}},
      {"empty lines kept", "\r\n\r\nx\r\n", NoLineLimit, NoLineLimit, {"", "", "x"}},
      {"line limit", "1\n2\n3\n4\n", 2, NoLineLimit, {"1", "2"}},
      {"cut long line, rest skipped", "abcdef\r\nnext\r\n", NoLineLimit, 3, {"abc", "nex"}},
      {"cr kept inside a line", "a\rb\r\n", NoLineLimit, NoLineLimit, {"a\rb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.Bytes, c.MaxLines, c.MaxLength), c.Expected) << c.Name;
}

class ReadWholeFileTest : public HostDirTest {};

TEST_F(ReadWholeFileTest, ReadsEveryByteOrReportsTheFailure) {
  std::string big(10000, 'x');
  // A Ctrl-Z ends the text for SplitTextLines, but the reader must hand it over like the other
  // bytes.
  big[9999] = '\x1a';
  Write("BIG.TXT", big);
  // Old content in the caller's string has to be replaced, not added to.
  std::string bytes = "stale";
  ASSERT_EQ(ReadWholeFileSteps(dir_ + "BIG.TXT", bytes), WholeFileRead::Done);
  EXPECT_EQ(bytes, big);
  EXPECT_EQ(ReadWholeFileSteps(dir_ + "MISSING.TXT", bytes), WholeFileRead::NotOpened);
  // Checked straight after the failed read, before another call can change errno; it tells a
  // missing file from other reasons.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ReadWholeFileSteps(dir_, bytes), WholeFileRead::Failed);  // a directory cannot be read as a file
}

}  // namespace
