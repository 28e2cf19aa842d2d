// A directory that cannot be read is a failed file operation, never an empty one.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "door/files/dos.h"

namespace {

// A directory read as on a 32-bit build meeting a 64-bit directory cookie.
struct dirent* OverflowingRead(DIR*) {
  errno = EOVERFLOW;
  return nullptr;
}

class DirectoryReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/glmr-dirread-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    std::ofstream(dir_ + "lognow.txt", std::ios::binary) << "old\r\n";
  }
  void TearDown() override {
    ReadDirectoryEntry = readdir;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

// The host's lognow.txt is there under another case; with the directory unreadable
// each lookup that would scan for it stops with the read's error, and no second
// LOGNOW.TXT is made beside it.
TEST_F(DirectoryReadTest, AFailedReadStopsTheLookupInsteadOfMakingASecondFile) {
  const std::string news = dir_ + "LOGNOW.TXT";
  const int code = DosErrorFromErrno(EOVERFLOW);
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code);
  const std::string text = std::string("Runtime error ") + number + ".*read the directory " + dir_;
  ReadDirectoryEntry = OverflowingRead;
  EXPECT_EXIT(AppendLine(news, "new", false), ::testing::ExitedWithCode(code), text);
  EXPECT_EXIT(FileExists(news), ::testing::ExitedWithCode(code), text);
  EXPECT_EXIT(ResolveExisting(news), ::testing::ExitedWithCode(code), text);
  EXPECT_EXIT(DeleteFiles(dir_ + "*.TXT"), ::testing::ExitedWithCode(code), text);
  ReadDirectoryEntry = readdir;
  EXPECT_FALSE(std::ifstream(news).good()) << "a second file was made";
  EXPECT_EQ(ResolveExisting(news), dir_ + "lognow.txt");
}

}  // namespace
