// Files and directories on POSIX with the platform's error numbers. Each
// operation opens, does one thing and closes; failures end through RunError.
#include "door/files/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "door/base/ending.h"

namespace {

// Set while a run-time error is being reported, so a failing door-log write
// cannot start a second one.
bool QuietFailures = false;

[[noreturn]] void FailErrno() { RunError(DosErrorFromErrno(errno)); }

std::string DirPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string BasePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every name of dir (as given, "" meaning the current one) matching pattern
// without regard to case.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

bool IsRegular(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenExisting(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(ResolveExisting(path).c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseOrFail(int fd) {
  if (close(fd) != 0 && errno != EINTR) FailErrno();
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
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      errno = saved;
      FailErrno();
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  CloseOrFail(fd);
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

void RunError(int code) {
  if (QuietFailures) DoorExit(code);
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d", code);
  FilePortsInUse().ShowError(text);
  QuietFailures = true;
  DoorLogLine(text);
  QuietFailures = false;
  DoorExit(code);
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
  if (lstat(path.c_str(), &st) == 0) return path;
  const std::string dir = DirPart(path);
  const std::string base = BasePart(path);
  if (base.empty()) return path;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return path;
  std::string found;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found.empty() ? path : dir + found;
}

std::string FollowLinks(const std::string& path) {
  // The system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (followed == kMaxLinks) RunError(DosErrorFromErrno(ELOOP));
    char target[4096];
    const ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n < 0) FailErrno();
    if (size_t(n) == sizeof target) RunError(DosErrorFromErrno(ENAMETOOLONG));
    const std::string link(target, size_t(n));
    current = !link.empty() && link[0] == '/' ? link : DirPart(current) + link;
  }
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  return IsRegular(ResolveExisting(path));
}

void AppendLine(const std::string& path, const std::string& line, bool deleteFirst) {
  if (path.empty()) return;
  const std::string target = ResolveExisting(path);
  if (deleteFirst && unlink(target.c_str()) != 0 && errno != ENOENT) {
    if (QuietFailures) return;
    FailErrno();
  }
  int fd;
  do {
    fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (QuietFailures) return;
    FailErrno();
  }
  const std::string data = line + "\r\n";
  if (!WriteAll(fd, data.data(), data.size())) {
    int saved = errno;
    close(fd);
    if (QuietFailures) return;
    errno = saved;
    FailErrno();
  }
  if (close(fd) != 0 && errno != EINTR && !QuietFailures) FailErrno();
}

void ForEachLine(const std::string& path, const std::function<bool(const std::string&)>& fn) {
  if (!FileExists(path)) return;
  std::string text;
  if (!SlurpText(path, text)) {
    // Another node may delete a shared list between the look and the read.
    if (errno == ENOENT) return;
    FailErrno();
  }
  SplitLines(text, fn);
}

std::string ReadLineAt(const std::string& path, int n) {
  std::string result;
  int index = 0;
  ForEachLine(path, [&](const std::string& line) {
    if (++index == n) {
      result = line;
      return false;
    }
    return true;
  });
  return result;
}

int CountLines(const std::string& path) {
  int count = 0;
  ForEachLine(path, [&](const std::string&) {
    ++count;
    return true;
  });
  return count;
}

std::vector<std::string> ReadTextFile(const std::string& path, size_t maxLines) {
  std::string text;
  if (!SlurpText(path, text)) FailErrno();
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
    if (unlink(path.c_str()) != 0) FailErrno();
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
      if (fd < 0) FailErrno();
      char buf[65536];
      for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailErrno();
        if (n == 0) break;
        content.append(buf, size_t(n));
      }
      CloseOrFail(fd);
    }
    int out = open(ResolveExisting(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) FailErrno();
    if (!WriteAll(out, content.data(), content.size())) FailErrno();
    CloseOrFail(out);
  }
}

void DeleteFile(const std::string& path) {
  if (unlink(ResolveExisting(path).c_str()) != 0) FailErrno();
}

void ChangeDir(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) FailErrno();
}

void WriteFileAtomic(const std::string& path, const std::string& contents) {
  const std::string target = FollowLinks(ResolveExisting(path));
  std::string temp = DirPart(target) + "." + BasePart(target) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) FailErrno();
  struct stat st {};
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, contents.data(), contents.size()) || close(fd) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    FailErrno();
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    FailErrno();
  }
}

namespace {

// One positioned read or write of a whole record; a short transfer ends with
// shortError (100 for reads, 101 for writes).
template <typename Transfer>
void TransferRecord(const std::string& path, int openFlags, int64_t index, size_t size,
                    int shortError, Transfer transfer) {
  if (index < 0) RunError(DosErrorFromErrno(EINVAL));
  int fd = OpenExisting(path, openFlags);
  if (fd < 0) FailErrno();
  ssize_t n;
  do {
    n = transfer(fd, off_t(index) * off_t(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    FailErrno();
  }
  if (size_t(n) != size) {
    close(fd);
    RunError(shortError);
  }
  CloseOrFail(fd);
}

}  // namespace

void ReadRecord(const std::string& path, int64_t index, size_t size, void* buffer,
                RecordRead mode) {
  TransferRecord(path, mode == RecordRead::ForUpdate ? O_RDWR : O_RDONLY, index, size, 100,
                 [&](int fd, off_t at) { return pread(fd, buffer, size, at); });
}

void WriteRecord(const std::string& path, int64_t index, size_t size, const void* buffer) {
  TransferRecord(path, O_RDWR, index, size, 101,
                 [&](int fd, off_t at) { return pwrite(fd, buffer, size, at); });
}

uint64_t FileSize(const std::string& path) {
  int fd = OpenExisting(path, O_RDONLY);
  if (fd < 0) FailErrno();
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    FailErrno();
  }
  CloseOrFail(fd);
  return uint64_t(st.st_size);
}

void CreateEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailErrno();
  CloseOrFail(fd);
}

bool FileDate(const std::string& path, int& year, int& month, int& day) {
  struct stat st {};
  if (stat(ResolveExisting(path).c_str(), &st) != 0) return false;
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
  if (!getcwd(cwd, sizeof cwd)) FailErrno();
  std::string base = cwd;
  if (path.empty()) return base + "/";
  return (base == "/" ? "" : base) + "/" + path;
}
