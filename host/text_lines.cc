#include "host/text_lines.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  return ReadWholeFileSteps(path, bytes) == WholeFileRead::Done;
}

WholeFileRead ReadWholeFileSteps(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileRead::NotOpened;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return WholeFileRead::Failed;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return ::close(fd) == 0 ? WholeFileRead::Done : WholeFileRead::Failed;
}

std::vector<std::string> SplitTextLines(std::string_view bytes, size_t maxLines,
                                        size_t maxLength) {
  const size_t eof = bytes.find('\x1a');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size() && lines.size() < maxLines) {
    size_t end = bytes.find('\n', pos);
    const size_t next = (end == std::string_view::npos) ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    if (end > pos && bytes[end - 1] == '\r') --end;
    std::string_view line = bytes.substr(pos, end - pos);
    if (line.size() > maxLength) line = line.substr(0, maxLength);
    lines.emplace_back(line);
    pos = next;
  }
  return lines;
}
