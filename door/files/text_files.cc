// Text files: the block scanner and the readers built on it, the visit check's
// search over a file, and the whole-file reader.
#include "door/files/text_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "door/base/helpers.h"
#include "door/files/file_steps.h"
#include "door/files/line_search.h"

// Pulls a text file through a fixed block and hands its lines to a sink, which keeps its own
// result and can stop the scan. The line readers below are small sinks over this scan; the search
// for a key uses it only for keys LineSearch does not take, and otherwise fills that object's own
// block. A view given to a sink points into a stack buffer and is good only during the call. The
// whole-file reader stands apart, keeping every byte and reporting failure by its result.
void ScanLines(const std::string& path, LineSink& sink) {
  const int fd = OpenTextFile(path);
  if (fd < 0) return;
  constexpr size_t kCut = 255;
  char block[65536];
  // A line running over a block boundary: its first characters, its whole length so
  // far and its last byte (a CR before the LF is not part of the line).
  char carried[kCut];
  size_t carriedLength = 0;
  char last = 0;
  bool anyText = false;
  bool stopped = false;
  auto carriedLine = [&]() {
    // The CR comes off before the cut, so 255 characters plus CR keep all 255. A CR in last means
    // carriedLength is at least 1, so this cannot wrap.
    const size_t length = carriedLength - (last == '\r' ? 1 : 0);
    return std::string_view(carried, std::min(length, kCut));
  };
  for (bool ended = false; !ended && !stopped;) {
    size_t size = ReadOrFail(fd, block, sizeof block, path);
    if (size == 0) break;
    // A Ctrl-Z as the very first byte leaves size 0 and anyText false, which gives one empty line.
    if (const void* eof = std::memchr(block, 0x1a, size)) {
      size = size_t(static_cast<const char*>(eof) - block);
      ended = true;
    }
    if (size > 0) anyText = true;
    size_t start = 0;
    while (start < size) {
      const char* lf = static_cast<const char*>(std::memchr(block + start, '\n', size - start));
      const size_t end = lf ? size_t(lf - block) : size;
      if (lf && carriedLength == 0) {
        size_t stop = end;
        if (stop > start && block[stop - 1] == '\r') --stop;
        if (!sink.Line(std::string_view(block + start, std::min(stop - start, kCut)))) {
          stopped = true;
          break;
        }
      } else {
        if (carriedLength < kCut) {
          const size_t take = std::min(end - start, kCut - carriedLength);
          std::memcpy(carried + carriedLength, block + start, take);
        }
        // Counts bytes past the cut too, though they are not stored.
        carriedLength += end - start;
        // An empty piece leaves last alone: with CR ending one block and LF opening the next, the
        // CR is still dropped.
        if (end > start) last = block[end - 1];
        if (lf) {
          const std::string_view line = carriedLine();
          carriedLength = 0;
          last = 0;
          if (!sink.Line(line)) {
            stopped = true;
            break;
          }
        }
      }
      if (!lf) break;
      start = end + 1;
    }
  }
  if (!stopped) {
    // "A\nB" gives B here; "A\n" carries nothing, so no extra empty line follows.
    if (carriedLength > 0) sink.Line(carriedLine());  // the last line has no line end
    else if (!anyText) sink.Line(std::string_view());  // an empty text is one empty line
  }
  CloseOrFail(fd, path);
}

bool TextFileHasLine(const std::string& path, const std::string& key) {
  const std::string upper = UpperStr(key);
  if (!LineSearch::Takes(upper)) {
    struct Search final : LineSink {
      std::string_view Key;
      bool Found = false;
      bool Line(std::string_view line) override {
        Found = SameUpperLine(line, Key);
        return !Found;
      }
    } search;
    search.Key = upper;
    ScanLines(path, search);
    return search.Found;
  }
  const int fd = OpenTextFile(path);
  if (fd < 0) return false;
  LineSearch search(upper);
  // End of file is handed to Take as size 0; only its false ends the loop.
  while (search.Take(ReadOrFail(fd, search.Block(), search.BlockSize(), path))) {
  }
  CloseOrFail(fd, path);
  return search.Found();
}

std::string ReadLineAt(const std::string& path, int n) {
  struct LineAt final : LineSink {
    int Wanted = 0, Index = 0;
    std::string Found;
    bool Line(std::string_view line) override {
      // Index is 1 at the first line, so n of 0 or less never matches and the result stays empty.
      if (++Index != Wanted) return true;
      Found = line;
      return false;
    }
  } sink;
  sink.Wanted = n;
  ScanLines(path, sink);
  return sink.Found;
}

int CountLines(const std::string& path) {
  struct Counter final : LineSink {
    int Count = 0;
    bool Line(std::string_view) override {
      ++Count;
      return true;
    }
  } sink;
  ScanLines(path, sink);
  return sink.Count;
}

WholeFileRead ReadWholeFileSteps(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileRead::NotOpened;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, so the read's error is kept across it; bytes holds what arrived
      // before the failure.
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
