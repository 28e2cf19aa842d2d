// Text files as DOS programs write them (CR LF or LF, a Ctrl-Z ending the text):
// the block scanner and the readers built on it, which end the run on a failed
// read, and the whole-file reader, which gives its failure back instead.
#pragma once

#include <string>
#include <string_view>

// Takes the lines of a text file one at a time; false from Line stops the reading.
class LineSink {
 public:
  virtual bool Line(std::string_view line) = 0;

 protected:
  ~LineSink() = default;
};

// Gives each line of a text file in order (CR LF or LF; Ctrl-Z ends the file; each
// line cut at 255 characters) until the sink gives false, reading the file in fixed
// blocks: nothing is kept but the line being given. A missing file (or one that is
// no plain file) has no lines; an existing empty file has one empty line.
void ScanLines(const std::string& path, LineSink& sink);

// True when a line of the text file, a to z taken in upper case, equals key in
// upper case (lines as ScanLines gives them; a missing file has none). Reads the
// file in fixed blocks and compares in place.
bool TextFileHasLine(const std::string& path, const std::string& key);

// Line n counted from 1; empty when the file is missing or shorter.
std::string ReadLineAt(const std::string& path, int n);

// 0 for a missing file; an existing empty file counts one line.
int CountLines(const std::string& path);

// How reading a whole file went, for callers that treat a file that cannot be
// opened otherwise than one whose read or close fails; errno is set on failure.
enum class WholeFileRead { Done, NotOpened, Failed };

// The whole file, opened under its name as given; never ends the run.
WholeFileRead ReadWholeFileSteps(const std::string& path, std::string& bytes);
