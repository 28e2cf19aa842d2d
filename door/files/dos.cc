// Files and directories on POSIX with the platform's error numbers. Each
// operation opens, does one thing and closes; failures end through RunError.
#include "door/files/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "door/base/ending.h"
#include "door/base/helpers.h"

// Built with 64-bit file offsets and times on every target: with 32-bit ones a
// directory read fails on large directory cookies, and dates pass 2038 wrongly.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "build with -D_TIME_BITS=64");

DirectoryEntryReader ReadDirectoryEntry = readdir;

namespace {

// Set while a run-time error is being reported, so a failing door-log write
// cannot start a second one.
bool QuietFailures = false;

[[noreturn]] void FailErrno(const char* operation, const std::string& path) {
  FileOperationFailed(operation, path);
}

std::string DirPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string BasePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives each name of dir (as given, "" meaning the current one) but "." and ".." to
// fn until it gives false. A directory that is not there has no names; one that
// cannot be opened or read ends the run with the error of that step, since taking
// it for empty would make a second file beside the one it holds.
template <typename Fn>
void ForEachDirectoryName(const std::string& dir, Fn&& fn) {
  const std::string name = dir.empty() ? "." : dir;
  DIR* d = opendir(name.c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    FailErrno("open the directory", name);
  }
  for (;;) {
    errno = 0;
    const struct dirent* e = ReadDirectoryEntry(d);
    if (!e) {
      if (errno == 0) break;
      const int saved = errno;
      closedir(d);
      errno = saved;
      FailErrno("read the directory", name);
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!fn(e->d_name)) break;
  }
  closedir(d);
}

// Every name of dir matching pattern without regard to case.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  ForEachDirectoryName(dir, [&](const char* name) {
    if (fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0) names.emplace_back(name);
    return true;
  });
  return names;
}

bool IsRegular(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What one scan of a directory found for a name whose exact case is missing: the
// name of the file that matches it without regard to case, kept for the run so the
// directory is read once per name; "" when there is none.
std::unordered_map<std::string, std::string>& ScannedNames() {
  static std::unordered_map<std::string, std::string> names;
  return names;
}

// The key of a name in ScannedNames: relative names are kept with the directory
// they were looked up in, since the current directory changes during a run.
std::string ScanKey(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// The path of the file matching path's last component without regard to case, from
// one directory scan per name and run; "" when there is none. A file present under
// the exact name is no match: that name was tried first and failed.
std::string CaseVariant(const std::string& path) {
  const std::string base = BasePart(path);
  if (base.empty()) return "";
  const std::string key = ScanKey(path);
  auto known = ScannedNames().find(key);
  if (known != ScannedNames().end()) return known->second;
  const std::string dir = DirPart(path);
  std::string found;
  ForEachDirectoryName(dir, [&](const char* name) {
    if (std::strcmp(name, base.c_str()) == 0) {
      found.clear();
      return false;
    }
    if (found.empty() && strcasecmp(name, base.c_str()) == 0) found = name;
    return true;
  });
  std::string variant = found.empty() ? "" : dir + found;
  ScannedNames().emplace(key, variant);
  return variant;
}

// The matching file found earlier has gone (deleted here or by another node): a
// file made from now on gets the name as given.
void ForgetVariant(const std::string& path) { ScannedNames()[ScanKey(path)].clear(); }

// Runs call on the name as given and, when that name is not found, on the file
// that matches it without regard to case (its name then goes to used, when given
// and the file was there). call gives a negative value and errno on failure; the
// errno of the name as given is kept when there is no other file.
template <typename Call>
auto OnNameOrVariant(const std::string& path, Call call, std::string* used = nullptr) {
  auto result = call(path.c_str());
  if (result >= 0 || errno != ENOENT) return result;
  const std::string variant = CaseVariant(path);
  if (variant.empty()) {
    errno = ENOENT;
    return result;
  }
  result = call(variant.c_str());
  if (result < 0 && errno == ENOENT) {
    ForgetVariant(path);
  } else if (used != nullptr) {
    *used = variant;
  }
  return result;
}

int OpenExisting(const std::string& path, int flags) {
  return OnNameOrVariant(path, [flags](const char* name) {
    int fd;
    do {
      fd = open(name, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  });
}

void CloseOrFail(int fd, const std::string& path) {
  if (close(fd) != 0 && errno != EINTR) FailErrno("close", path);
}

// A failed step on an open file: it is closed, and the step's error ends the run.
[[noreturn]] void CloseAndFail(int fd, const char* operation, const std::string& path) {
  int saved = errno;
  close(fd);
  errno = saved;
  FailErrno(operation, path);
}

// One read, again when a signal cut it short; a failure ends the run.
size_t ReadOrFail(int fd, void* buffer, size_t size, const std::string& path) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) return size_t(n);
    if (errno != EINTR) CloseAndFail(fd, "read", path);
  }
}

// An existing plain file opened for reading; -1 when it is missing or no plain file
// (a directory, a device). Non-blocking, so that a FIFO is looked at, not waited on.
int OpenTextFile(const std::string& path) {
  const int fd = OpenExisting(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return -1;  // missing, or deleted by another node in the meantime
    FailErrno("open", path);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) CloseAndFail(fd, "read", path);
  if (!S_ISREG(st.st_mode)) {
    CloseOrFail(fd, path);
    return -1;
  }
  return fd;
}

// Writes all of data; false on failure (errno set; a short write sets ENOSPC).
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// The whole content of a file up to a Ctrl-Z; false when it cannot be opened.
bool SlurpText(const std::string& path, std::string& text) {
  int fd = OpenExisting(path, O_RDONLY);
  if (fd < 0) return false;
  text.clear();
  char buf[65536];
  while (const size_t n = ReadOrFail(fd, buf, sizeof buf, path)) text.append(buf, n);
  CloseOrFail(fd, path);
  size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  return true;
}

// Splits DOS text into lines (CR LF or LF), each cut at 255 characters.
template <typename Fn>
void SplitLines(const std::string& text, Fn&& fn) {
  if (text.empty()) {
    fn(std::string());
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    std::string line = text.substr(start, std::min<size_t>(stop - start, 255));
    if (!fn(line)) return;
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
}

}  // namespace

FilePorts& FilePortsInUse() {
  static FilePorts ports{
      [](const std::string& text) {
        const std::string line = text + "\n";
        (void)!write(2, line.data(), line.size());
      },
      [](const std::string&) {}};
  return ports;
}

void RunError(int code, const std::string& detail) {
  if (QuietFailures) DoorExit(code);
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d", code);
  FilePortsInUse().ShowError(text);
  const std::string report = std::string(text) + " (" + detail + ")";
  DoorReportFailure(report);
  QuietFailures = true;
  DoorLogLine(report);
  QuietFailures = false;
  DoorExit(code);
}

std::string WholePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string relative = path;
  while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  const std::string dir = cwd;
  return dir == "/" ? "/" + relative : dir + "/" + relative;
}

void FileOperationFailed(const std::string& operation, const std::string& path) {
  const int err = errno;
  RunError(DosErrorFromErrno(err), operation + " " + WholePath(path) + ": " + std::strerror(err));
}

std::string WhyNoFile(const std::string& path) {
  if (path.empty()) return "no name";
  struct stat st {};
  if (stat(ResolveExisting(path).c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "not a plain file";
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return 5;
    case EBADF:
      return 6;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return err;
  }
}

std::string ResolveExisting(const std::string& path) {
  if (path.empty()) return path;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
  const std::string variant = CaseVariant(path);
  if (variant.empty()) return path;
  if (lstat(variant.c_str(), &st) != 0) {
    ForgetVariant(path);
    return path;
  }
  return variant;
}

std::string FollowLinks(const std::string& path) {
  // The system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (followed == kMaxLinks) {
      errno = ELOOP;
      FailErrno("follow the link", path);
    }
    char target[4096];
    const ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n < 0) FailErrno("read the link", current);
    if (size_t(n) == sizeof target) {
      errno = ENAMETOOLONG;
      FailErrno("read the link", current);
    }
    const std::string link(target, size_t(n));
    current = !link.empty() && link[0] == '/' ? link : DirPart(current) + link;
  }
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  const int r = OnNameOrVariant(path, [&st](const char* name) { return stat(name, &st); });
  return r == 0 && S_ISREG(st.st_mode);
}

namespace {

// Where a line added to a text file goes so that its readers see it: the text ends at
// the first Ctrl-Z (or at the end of the file), and its last line may lack a line end.
struct TextEnd {
  off_t At = 0;                 // where the text ends
  bool CtrlZ = false;           // a Ctrl-Z stands there
  bool AtFileEnd = true;        // nothing follows the Ctrl-Z
  const char* Completion = "";  // what finishes the last line: "", "\n" after a CR, or CR LF
};

// Reads the open file from its start to find its TextEnd; false (errno set) when a
// read fails.
bool FindTextEnd(int fd, TextEnd& end) {
  char block[65536];
  char last = '\n';  // an empty text needs no line end
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd, block, sizeof block, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (const void* z = std::memchr(block, 0x1a, size_t(n))) {
      const size_t before = size_t(static_cast<const char*>(z) - block);
      if (before > 0) last = block[before - 1];
      end.At = at + off_t(before);
      end.CtrlZ = true;
      struct stat st {};
      if (fstat(fd, &st) != 0) return false;
      end.AtFileEnd = st.st_size == end.At + 1;
      break;
    }
    last = block[n - 1];
    at += n;
    end.At = at;
  }
  end.Completion = last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
  return true;
}

// The bytes of the file from offset on; false (errno set) when a read fails.
bool ReadFrom(int fd, off_t offset, std::string& bytes) {
  char block[65536];
  for (;;) {
    const ssize_t n = pread(fd, block, sizeof block, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes.append(block, size_t(n));
    offset += n;
  }
}

// Adds line to the open text file in one write: after a last line's missing line
// end, in place of a Ctrl-Z that ends the file, or in front of a Ctrl-Z that other
// bytes follow (they stay behind it as they were). Nodes appending at the same time
// take turns through a lock on the file; a file system without locks appends as it
// can. False (errno set) on a failure.
bool AppendTextLine(int fd, const std::string& line) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    const std::string data = line + "\r\n";  // a device or pipe: nothing to read back
    return WriteAll(fd, data.data(), data.size());
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  TextEnd end;
  if (!FindTextEnd(fd, end)) return false;
  std::string data = end.Completion + line + "\r\n";
  if (!end.CtrlZ) return WriteAll(fd, data.data(), data.size());  // opened for appending
  if (!end.AtFileEnd && !ReadFrom(fd, end.At, data)) return false;
  // A positioned write: the descriptor no longer appends.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) return false;
  for (;;) {
    const ssize_t n = pwrite(fd, data.data(), data.size(), end.At);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (size_t(n) != data.size()) {
      errno = ENOSPC;
      return false;
    }
    return true;
  }
}

}  // namespace

void AppendLine(const std::string& path, const std::string& line, bool deleteFirst) {
  if (path.empty()) return;
  int fd = -1;
  std::string target = path;  // where a missing file is made
  if (deleteFirst) {
    // The file as found is replaced under its own name.
    const int r = OnNameOrVariant(path, [](const char* name) { return unlink(name); }, &target);
    if (r != 0 && errno != ENOENT) {
      if (QuietFailures) return;
      FailErrno("delete", target);
    }
  } else {
    fd = OpenExisting(path, O_RDWR | O_APPEND);
  }
  if (fd < 0 && (deleteFirst || errno == ENOENT)) {
    do {
      fd = open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    if (QuietFailures) return;
    FailErrno("open", target);
  }
  if (!AppendTextLine(fd, line)) {
    int saved = errno;
    close(fd);
    if (QuietFailures) return;
    errno = saved;
    FailErrno("write", target);
  }
  if (close(fd) != 0 && errno != EINTR && !QuietFailures) FailErrno("close", target);
}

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
    const size_t length = carriedLength - (last == '\r' ? 1 : 0);
    return std::string_view(carried, std::min(length, kCut));
  };
  for (bool ended = false; !ended && !stopped;) {
    size_t size = ReadOrFail(fd, block, sizeof block, path);
    if (size == 0) break;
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
        carriedLength += end - start;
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
    if (carriedLength > 0) sink.Line(carriedLine());  // the last line has no line end
    else if (!anyText) sink.Line(std::string_view());  // an empty text is one empty line
  }
  CloseOrFail(fd, path);
}

namespace {

char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// UpperStr(text) == key for a key in upper case, compared in place.
bool SameUpper(const char* text, std::string_view key) {
  for (size_t i = 0; i < key.size(); ++i)
    if (UpperAsciiChar(text[i]) != key[i]) return false;
  return true;
}

// The line-by-line search, for keys the block search does not take.
class UpperLineSearch final : public LineSink {
 public:
  explicit UpperLineSearch(std::string_view key) : key_(key) {}
  bool Line(std::string_view line) override {
    found_ = line.size() == key_.size() && SameUpper(line.data(), key_);
    return !found_;
  }
  bool Found() const { return found_; }

 private:
  std::string_view key_;
  bool found_ = false;
};

// Eight bytes with a to z taken in upper case, all at once: a byte whose low seven
// bits lie in a..z and whose top bit is clear loses 0x20.
uint64_t UpperWord(const char* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const uint64_t low = w & ~kHigh;
  const uint64_t fromA = low + kOnes * (0x80 - 'a');     // top bit set where >= 'a'
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);  // top bit set where > 'z'
  const uint64_t lower = fromA & ~pastZ & ~w & kHigh;
  return w - (lower >> 2);
}

// SameUpper for a line already known to be as long as the key, eight bytes at a
// time (the last eight overlapping the ones before).
bool SameUpperWords(const char* text, std::string_view key) {
  const size_t k = key.size();
  if (k < 8) return SameUpper(text, key);
  // The last eight first: lines of a list that differ often differ at the end.
  uint64_t want;
  std::memcpy(&want, key.data() + k - 8, sizeof want);
  if (UpperWord(text + k - 8) != want) return false;
  for (size_t i = 0; i + 8 < k; i += 8) {
    std::memcpy(&want, key.data() + i, sizeof want);
    if (UpperWord(text + i) != want) return false;
  }
  return true;
}

// What a look through a stretch of text found.
struct StretchSearch {
  bool Found = false;
  bool TextEnded = false;            // a Ctrl-Z ended the text in the stretch
  const char* Unfinished = nullptr;  // the start of the line whose LF is not in it
};

// Whether the key, ending at p (its last character), is a whole line of the text
// from lineStart to stop: it starts a line, and a LF, a CR LF, or when the text
// ends at stop (final) a lone CR or nothing follows it.
bool WholeLineAt(const char* lineStart, const char* p, const char* stop, bool final,
                 std::string_view key) {
  const char* start = p + 1 - key.size();
  if (start != lineStart && start[-1] != '\n') return false;
  const char* after = p + 1;
  if (after < stop && *after == '\n') {
  } else if (after < stop && *after == '\r') {
    if (after + 1 < stop ? after[1] != '\n' : !final) return false;
  } else if (after != stop || !final) {
    return false;
  }
  return SameUpperWords(start, key);
}

// Looks for a whole line equal to key (upper case, 1 to 254 characters, no CR at
// its end) in the text from lineStart (the start of a line) to end; last says the
// file ends there. Only where key's last character (in either case) stands before a
// CR or LF can a line end in it, and those places are found sixteen at a time where
// the processor has the instructions; a Ctrl-Z ends the text.
StretchSearch SearchStretch(const char* lineStart, const char* end, bool last, std::string_view key) {
  StretchSearch result;
  const size_t k = key.size();
  const char upper = key[k - 1];
  const char lower = upper >= 'A' && upper <= 'Z' ? char(upper - 'A' + 'a') : upper;
  const char* stop = end;
  // The first place key can end; a stretch shorter than key has none.
  const char* const first = size_t(end - lineStart) >= k ? lineStart + (k - 1) : end;
  const char* p = first;
  // The text ends at its first Ctrl-Z: nothing from there on is looked at.
  if (const void* z = std::memchr(lineStart, 0x1a, size_t(end - lineStart))) {
    stop = static_cast<const char*>(z);
    result.TextEnded = true;
  }
#if defined(__SSE2__)
  const __m128i vUpper = _mm_set1_epi8(upper);
  const __m128i vLower = _mm_set1_epi8(lower);
  const __m128i vCr = _mm_set1_epi8('\r');
  const __m128i vLf = _mm_set1_epi8('\n');
  // Eighteen bytes at least: a place judged here has its CR LF in the stretch.
  for (; stop - p >= 18; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(next, vCr), _mm_cmpeq_epi8(next, vLf));
    const __m128i lastChar = _mm_or_si128(_mm_cmpeq_epi8(here, vUpper), _mm_cmpeq_epi8(here, vLower));
    for (unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(ends, lastChar))); m != 0; m &= m - 1) {
      if (WholeLineAt(lineStart, p + __builtin_ctz(m), stop, false, key)) {
        result.Found = true;
        return result;
      }
    }
  }
#endif
  const bool final = result.TextEnded || last;
  for (; p < stop; ++p) {
    if ((*p == upper || *p == lower) && WholeLineAt(lineStart, p, stop, final, key)) {
      result.Found = true;
      return result;
    }
  }
  const char* lf = static_cast<const char*>(memrchr(lineStart, '\n', size_t(stop - lineStart)));
  result.Unfinished = lf ? lf + 1 : lineStart;
  return result;
}

}  // namespace

bool TextFileHasLine(const std::string& path, const std::string& key) {
  constexpr size_t kCut = 255;
  const std::string upper = UpperStr(key);
  const size_t k = upper.size();
  if (k == 0 || k >= kCut || upper.back() == '\r' || upper.find('\n') != std::string::npos) {
    // An empty key matches an empty file's one line, a key of 255 or more the cut
    // start of a longer line, a key ending in CR only a line with a second CR, and
    // one with a LF no line: the line-by-line search takes those.
    UpperLineSearch search(upper);
    ScanLines(path, search);
    return search.Found();
  }
  const int fd = OpenTextFile(path);
  if (fd < 0) return false;
  // The unfinished line at a block's end moves in front of the next block when it
  // can still be the key (k + 1 bytes at most); a longer one is skipped to its LF.
  constexpr size_t kCarry = kCut + 1;
  char buffer[kCarry + 65536];
  char* const block = buffer + kCarry;
  size_t carried = 0;
  bool skipping = false;
  bool found = false;
  for (bool last = false; !found && !last;) {
    const size_t n = ReadOrFail(fd, block, sizeof buffer - kCarry, path);
    if (n == 0) last = true;
    const char* from = block - carried;
    const char* const end = block + n;
    if (skipping) {
      const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
      if (std::memchr(from, 0x1a, size_t((lf ? lf : end) - from))) break;  // the text ends in it
      if (!lf) continue;
      from = lf + 1;
      skipping = false;
    }
    const StretchSearch stretch = SearchStretch(from, end, last, upper);
    found = stretch.Found;
    if (found || stretch.TextEnded) break;
    carried = size_t(end - stretch.Unfinished);
    if (carried > k + 1) {
      skipping = true;
      carried = 0;
    } else {
      std::memmove(block - carried, stretch.Unfinished, carried);
    }
  }
  CloseOrFail(fd, path);
  return found;
}

std::string ReadLineAt(const std::string& path, int n) {
  struct LineAt final : LineSink {
    int Wanted = 0, Index = 0;
    std::string Found;
    bool Line(std::string_view line) override {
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

std::vector<std::string> ReadTextFile(const std::string& path, size_t maxLines) {
  std::string text;
  if (!SlurpText(path, text)) FailErrno("open", path);
  std::vector<std::string> lines;
  if (maxLines == 0) return lines;
  SplitLines(text, [&](const std::string& line) {
    lines.push_back(line);
    return lines.size() < maxLines;
  });
  return lines;
}

void DeleteFiles(const std::string& mask) {
  const std::string dir = DirPart(mask);
  for (const std::string& name : MatchingNames(dir, BasePart(mask))) {
    const std::string path = dir + name;
    if (!IsRegular(path)) continue;
    if (unlink(path.c_str()) != 0) FailErrno("delete", path);
  }
}

void CopyFileTo(const std::string& mask, const std::string& dest) {
  const std::string dir = DirPart(mask);
  for (const std::string& name : MatchingNames(dir, BasePart(mask))) {
    const std::string source = dir + name;
    if (!IsRegular(source)) continue;
    const std::string target = (!dest.empty() && dest.back() == '/') ? dest + name : dest;
    FilePortsInUse().WriteLine("Copying " + source + " to " + target);
    std::string content;
    {
      int fd = OpenExisting(source, O_RDONLY);
      if (fd < 0) FailErrno("open", source);
      char buf[65536];
      while (const size_t n = ReadOrFail(fd, buf, sizeof buf, source)) content.append(buf, n);
      CloseOrFail(fd, source);
    }
    int out = open(ResolveExisting(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) FailErrno("create", target);
    if (!WriteAll(out, content.data(), content.size())) FailErrno("write", target);
    CloseOrFail(out, target);
  }
}

void DeleteFile(const std::string& path) {
  if (OnNameOrVariant(path, [](const char* name) { return unlink(name); }) != 0) FailErrno("delete", path);
}

void ChangeDir(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) FailErrno("change directory to", dir);
}

void WriteFileAtomic(const std::string& path, const std::string& contents) {
  const std::string target = FollowLinks(ResolveExisting(path));
  std::string temp = DirPart(target) + "." + BasePart(target) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) FailErrno("create", temp);
  struct stat st {};
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Its group too, so that the host's other users still read it. A user who may
    // not give a file that group keeps the mode alone rather than lose the write-back.
    (void)!fchown(fd, uid_t(-1), st.st_gid);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, contents.data(), contents.size()) || close(fd) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    FailErrno("write", temp);
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    FailErrno("rename to", target);
  }
}

namespace {

// One positioned read or write of a whole record; a short transfer ends with
// shortError (100 for reads, 101 for writes); operation names it in the report.
template <typename Transfer>
void TransferRecord(const std::string& path, int openFlags, int64_t index, size_t size,
                    int shortError, const char* operation, Transfer transfer) {
  if (index < 0) RunError(DosErrorFromErrno(EINVAL), "seek " + WholePath(path) + ": record number below 0");
  int fd = OpenExisting(path, openFlags);
  if (fd < 0) FailErrno("open", path);
  ssize_t n;
  do {
    n = transfer(fd, off_t(index) * off_t(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) CloseAndFail(fd, operation, path);
  if (size_t(n) != size) {
    close(fd);
    RunError(shortError, std::string(operation) + " " + WholePath(path) + ": short " + operation + ", " +
                             std::to_string(n) + " of " + std::to_string(size) + " bytes");
  }
  CloseOrFail(fd, path);
}

}  // namespace

void ReadRecord(const std::string& path, int64_t index, size_t size, void* buffer,
                RecordRead mode) {
  TransferRecord(path, mode == RecordRead::ForUpdate ? O_RDWR : O_RDONLY, index, size, 100, "read",
                 [&](int fd, off_t at) { return pread(fd, buffer, size, at); });
}

void WriteRecord(const std::string& path, int64_t index, size_t size, const void* buffer) {
  TransferRecord(path, O_RDWR, index, size, 101, "write",
                 [&](int fd, off_t at) { return pwrite(fd, buffer, size, at); });
}

void ScanRecords(const std::string& path, size_t size, RecordSink& sink) {
  // The bytes of a record that a read cut off are kept for the next read.
  uint8_t block[65536];
  assert(size > 0 && size <= sizeof block);
  const int fd = OpenExisting(path, O_RDONLY);
  if (fd < 0) FailErrno("open", path);
  size_t held = 0;
  // Positioned reads, as the record transfers make: a file that cannot be positioned
  // fails as it does for them.
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, block + held, sizeof block - held, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      CloseAndFail(fd, "read", path);
    }
    if (n == 0) break;
    at += n;
    held += size_t(n);
    size_t used = 0;
    for (; held - used >= size; used += size) sink.Record(block + used);
    std::memmove(block, block + used, held - used);
    held -= used;
  }
  CloseOrFail(fd, path);
}

uint64_t FileSize(const std::string& path) {
  int fd = OpenExisting(path, O_RDONLY);
  if (fd < 0) FailErrno("open", path);
  struct stat st {};
  if (fstat(fd, &st) != 0) CloseAndFail(fd, "read", path);
  CloseOrFail(fd, path);
  return uint64_t(st.st_size);
}

void CreateEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailErrno("create", path);
  CloseOrFail(fd, path);
}

bool FileDate(const std::string& path, int& year, int& month, int& day) {
  struct stat st {};
  if (OnNameOrVariant(path, [&st](const char* name) { return stat(name, &st); }) != 0) return false;
  struct tm t {};
  time_t when = st.st_mtime;
  localtime_r(&when, &t);
  year = t.tm_year + 1900;
  month = t.tm_mon + 1;
  day = t.tm_mday;
  return true;
}

void Today(int& year, int& month, int& day) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  year = t.tm_year + 1900;
  month = t.tm_mon + 1;
  day = t.tm_mday;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) FailErrno("read", "the current directory");
  std::string base = cwd;
  if (path.empty()) return base + "/";
  return (base == "/" ? "" : base) + "/" + path;
}
