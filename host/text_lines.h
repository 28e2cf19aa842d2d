// Reading the host's text files where a failure has an ending of its own
// (the drop file, the module list) instead of a run-time error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// No limit on the number of lines or on a line's length.
constexpr size_t NoLineLimit = static_cast<size_t>(-1);

// The whole file; false (errno set) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// How reading a whole file went, for callers that treat a file that cannot be
// opened otherwise than one whose read or close fails; errno is set on failure.
enum class WholeFileRead { Done, NotOpened, Failed };
WholeFileRead ReadWholeFileSteps(const std::string& path, std::string& bytes);

// Splits DOS text: lines end in CR LF or a bare LF, a Ctrl-Z ends the text, a last
// line without an ending still counts, an empty text has no lines. At most maxLines
// lines; each cut to maxLength characters (the rest of that line is skipped).
std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines,
                                        size_t maxLength);
