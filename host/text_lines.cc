/*
 * Splits text by stepping from one line feed to the next, copying only the characters it keeps.
 */
#include "host/text_lines.h"

std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines,
                                        size_t maxLength) {
  const size_t eof = bytes.find('\x1a');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size() && lines.size() < maxLines) {
    size_t end = bytes.find('\n', pos);
    // Fixed before the CR and the length cut shorten the line, so neither moves the next start.
    const size_t next = (end == std::string_view::npos) ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    // Without end > pos, an empty line would look before its own start.
    if (end > pos && bytes[end - 1] == '\r') --end;
    std::string_view line = bytes.substr(pos, end - pos);
    if (line.size() > maxLength) line = line.substr(0, maxLength);
    lines.emplace_back(line);
    pos = next;
  }
  return lines;
}
