// Lines appended to text files as DOS programs and editors leave them: each new
// line must be a line of its own for every reader of the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/files/dos.h"

namespace {

class AppendLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/glmr-append-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> Lines(const std::string& name) {
    struct Collect final : LineSink {
      std::vector<std::string> Got;
      bool Line(std::string_view line) override {
        Got.emplace_back(line);
        return true;
      }
    } sink;
    ScanLines(dir_ + name, sink);
    return sink.Got;
  }
  std::string dir_;
};

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == 0x1a) out += "^Z";
    else out += char(c);
  }
  return out;
}

TEST_F(AppendLineTest, TheNewLineIsALineOfItsOwnHoweverTheFileEnds) {
  const std::string block(65536, 'x');  // one read block of the file layer
  const struct {
    const char* Name;
    std::string Before;  // the file as found
    std::string After;   // after "Zed" is appended
    std::vector<std::string> Text;  // its lines before the append, as a reader gives them
  } cases[] = {
      {"empty", "", "Zed\r\n", {}},
      {"ordinary", "Amy\r\n", "Amy\r\nZed\r\n", {"Amy"}},
      {"bare LF", "Amy\n", "Amy\nZed\r\n", {"Amy"}},
      {"no last line end", "Amy", "Amy\r\nZed\r\n", {"Amy"}},
      {"a lone CR last", "Amy\r", "Amy\r\nZed\r\n", {"Amy"}},
      {"Ctrl-Z last", "Amy\r\n\x1a", "Amy\r\nZed\r\n", {"Amy"}},
      {"Ctrl-Z right after the last line", "Amy\x1a", "Amy\r\nZed\r\n", {"Amy"}},
      {"only a Ctrl-Z", "\x1a", "Zed\r\n", {}},
      {"Ctrl-Z padding", "Amy\r\n\x1a\x1a\x1a", "Amy\r\nZed\r\n\x1a\x1a\x1a", {"Amy"}},
      {"bytes after the Ctrl-Z", "Amy\r\n\x1aold\r\n", "Amy\r\nZed\r\n\x1aold\r\n", {"Amy"}},
      {"a Ctrl-Z inside", "Amy\x1a" "Bob\x1a", "Amy\r\nZed\r\n\x1a" "Bob\x1a", {"Amy"}},
      {"Ctrl-Z after a full block", block + "\x1a", block + "\r\nZed\r\n", {block.substr(0, 255)}},
      {"no line end after a full block", block, block + "\r\nZed\r\n", {block.substr(0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("GLMR.DAT", c.Before);
    AppendLine(dir_ + "GLMR.DAT", "Zed", false);
    EXPECT_EQ(Escaped(Read("GLMR.DAT")), Escaped(c.After));
    std::vector<std::string> expected = c.Text;
    expected.push_back("Zed");
    EXPECT_EQ(Lines("GLMR.DAT"), expected);
    EXPECT_TRUE(TextFileHasLine(dir_ + "GLMR.DAT", "ZED"));
    // A second line follows the first.
    AppendLine(dir_ + "GLMR.DAT", "Ann", false);
    expected.push_back("Ann");
    EXPECT_EQ(Lines("GLMR.DAT"), expected);
    EXPECT_TRUE(TextFileHasLine(dir_ + "GLMR.DAT", "ANN"));
  }
}

// Nodes append at the same time to a file whose text ends in a Ctrl-Z: every line of
// every node arrives whole and before the end of the text, none twice.
TEST_F(AppendLineTest, ManyNodesAtOnceOnAFileEndingInCtrlZ) {
  Write("LOGNOW.TXT", "head\r\n\x1a");
  constexpr int kNodes = 8, kLines = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char byte;
      (void)!read(go[0], &byte, 1);  // all start together when the pipe closes
      for (int i = 0; i < kLines; ++i)
        AppendLine(dir_ + "LOGNOW.TXT", "node " + std::to_string(node) + " item " + std::to_string(i), false);
      _exit(0);
    }
    nodes.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> lines = Lines("LOGNOW.TXT");
  ASSERT_EQ(lines.size(), size_t(1 + kNodes * kLines)) << Escaped(Read("LOGNOW.TXT"));
  EXPECT_EQ(lines[0], "head");
  std::set<std::string> want;
  for (int node = 0; node < kNodes; ++node)
    for (int i = 0; i < kLines; ++i) want.insert("node " + std::to_string(node) + " item " + std::to_string(i));
  EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.end()), want);
  EXPECT_EQ(Read("LOGNOW.TXT").find('\x1a'), std::string::npos);
}

}  // namespace
