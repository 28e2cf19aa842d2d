// The visit check's search: whether a text holds a whole line equal to a key, a to
// z taken in upper case, looked for in place as the text's blocks come. Pure: bytes
// in, an answer out; the file layer reads the blocks.
#pragma once

#include <cstddef>
#include <string_view>

// line equals key (in upper case) with a to z in line taken in upper case.
bool SameUpperLine(std::string_view line, std::string_view key);

class LineSearch {
 public:
  static constexpr size_t kBlockSize = 65536;

  // The keys the block search takes: 1 to 254 characters, no LF and no CR at the
  // end (an empty key matches an empty text's one line, a longer one the cut start
  // of a longer line, and those take the line-by-line search).
  static bool Takes(std::string_view key);

  // key: upper case, one that Takes; it must outlive the search. blockSize (at
  // most kBlockSize) is how much each block may hold.
  explicit LineSearch(std::string_view key, size_t blockSize = kBlockSize);

  // Where the next block goes, and how many bytes it may hold.
  char* Block() { return block_; }
  size_t BlockSize() const { return blockSize_; }

  // The next n bytes of the text are in Block(); n == 0 says the text has ended.
  // True while the search wants more; false once it is over (found, a Ctrl-Z
  // ended the text, or the text has ended).
  bool Take(size_t n);

  bool Found() const { return found_; }

 private:
  // The unfinished line at a block's end moves in front of the next block when it
  // can still be the key (key's length + 1 bytes at most); a longer one is skipped
  // to its LF.
  static constexpr size_t kCarry = 256;

  std::string_view key_;
  size_t blockSize_;
  size_t carried_ = 0;
  bool skipping_ = false;
  bool found_ = false;
  bool over_ = false;
  char buffer_[kCarry + kBlockSize];
  char* const block_ = buffer_ + kCarry;
};
