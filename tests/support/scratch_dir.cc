/*
 * Makes a uniquely named temporary directory, optionally makes it the working directory, and on
 * destruction goes back and deletes the tree unless GLMR_KEEP_TMP is set.
 */
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix, Entering entering) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return;
  }
  path_ = pattern;
  if (entering == Enter) {
    left_ = fs::current_path().string();
    fs::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  // Leave before deleting, or the process would be left in a removed working directory.
  if (!left_.empty()) (void)!chdir(left_.c_str());
  if (path_.empty()) return;
  if (getenv("GLMR_KEEP_TMP")) {
    fprintf(stderr, "kept %s\n", path_.c_str());
    return;
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  // Replaces earlier contents; the temporary stream closes, and so flushes, at the end of the
  // statement.
  std::ofstream(File(name), std::ios::binary) << bytes;
}

void ScratchDir::Empty() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
}

std::string ScratchDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  // A file that cannot be opened reads as empty.
  return std::string(std::istreambuf_iterator<char>(in), {});
}
