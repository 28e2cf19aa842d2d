// A test's scratch directory: made fresh under the temporary directory, removed
// with all it holds when the test is done. Test-side only: independent of the code
// under test.
#pragma once

#include <string>
#include <string_view>

class ScratchDir {
 public:
  // Enter makes it the current directory for the object's life (the one before is
  // current again at the end).
  enum Entering { Stay, Enter };

  explicit ScratchDir(std::string_view prefix = "glmr", Entering entering = Stay);
  // Removes it with everything in it; with GLMR_KEEP_TMP set it is kept and named
  // on standard error.
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, without a "/" at the end; empty when it could not be made.
  const std::string& Path() const { return path_; }
  // The path of a file in it.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes or reads a whole file in it (a missing file reads as empty).
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  // Removes everything in it, keeping the directory (for a table of cases in one).
  void Empty() const;

 private:
  std::string path_;
  std::string left_;  // the current directory before entering; empty when not entered
};
