// The host's text files split into lines, as the drop file and the module list
// read them (whole, with ReadWholeFileSteps, where a failure has an ending of its
// own instead of a run-time error).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// No limit on the number of lines or on a line's length.
constexpr size_t NoLineLimit = static_cast<size_t>(-1);

// Splits DOS text: lines end in CR LF or a bare LF, a Ctrl-Z ends the text, a last
// line without an ending still counts, an empty text has no lines. At most maxLines
// lines; each cut to maxLength characters (the rest of that line is skipped).
std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines,
                                        size_t maxLength);
