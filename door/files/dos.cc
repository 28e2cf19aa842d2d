// Files and directories on POSIX with the platform's error numbers. Each
// operation opens, does one thing and closes; failures end through RunError.
#include "door/files/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "door/base/ending.h"
#include "door/files/file_steps.h"
#include "door/files/text_files.h"

// Built with 64-bit file offsets and times on every target: with 32-bit ones a
// directory read fails on large directory cookies, and dates pass 2038 wrongly.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "build with -D_TIME_BITS=64");

DirectoryEntryReader ReadDirectoryEntry = readdir;

namespace {

// A relative path under the current directory; none when that cannot be read.
std::optional<std::string> UnderCurrentDir(const std::string& relative) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
  const std::string dir = cwd;
  return (dir == "/" ? "" : dir) + "/" + relative;
}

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
  return UnderCurrentDir(path).value_or(path);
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

// open() of the name as given and, when that name is missing, of the file that
// matches it without regard to case; -1 with errno set when neither opens.
int OpenExisting(const std::string& path, int flags) {
  return OnNameOrVariant(path, [flags](const char* name) {
    int fd;
    do {
      fd = open(name, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  });
}

// A failed step on an open file: it is closed, and the step's error ends the run.
[[noreturn]] void CloseAndFail(int fd, const char* operation, const std::string& path) {
  int saved = errno;
  close(fd);
  errno = saved;
  FailErrno(operation, path);
}

// One positioned read, again when a signal cut it short.
ssize_t PreadRetrying(int fd, void* buffer, size_t size, off_t at) {
  ssize_t n;
  do {
    n = pread(fd, buffer, size, at);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

void CloseOrFail(int fd, const std::string& path) {
  if (close(fd) != 0 && errno != EINTR) FailErrno("close", path);
}

size_t ReadOrFail(int fd, void* buffer, size_t size, const std::string& path) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) return size_t(n);
    if (errno != EINTR) CloseAndFail(fd, "read", path);
  }
}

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

namespace {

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

}  // namespace

FilePorts& FilePortsInUse() {
  static FilePorts ports{[](const std::string&) {}};
  return ports;
}

void RunError(int code, const std::string& detail) {
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d", code);
  DoorExitFailed(code, text, std::string(text) + " (" + detail + ")");
}

void RunErrorFor(const FileFailure& failure) {
  RunError(DosErrorFromErrno(failure.Error),
           failure.Operation + " " + WholePath(failure.Path) + ": " + std::strerror(failure.Error));
}

std::string WholePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string relative = path;
  while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
  return UnderCurrentDir(relative).value_or(path);
}

void FileOperationFailed(const std::string& operation, const std::string& path) {
  RunErrorFor(FileFailure{operation, path, errno});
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
    const ssize_t n = PreadRetrying(fd, block, sizeof block, at);
    if (n < 0) return false;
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
    const ssize_t n = PreadRetrying(fd, block, sizeof block, offset);
    if (n < 0) return false;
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
  if (const std::optional<FileFailure> failed = TryAppendLine(path, line, deleteFirst))
    RunErrorFor(*failed);
}

std::optional<FileFailure> TryAppendLine(const std::string& path, const std::string& line,
                                         bool deleteFirst) {
  if (path.empty()) return std::nullopt;
  int fd = -1;
  std::string target = path;  // where a missing file is made
  if (deleteFirst) {
    // The file as found is replaced under its own name.
    const int r = OnNameOrVariant(path, [](const char* name) { return unlink(name); }, &target);
    if (r != 0 && errno != ENOENT) return FileFailure{"delete", target, errno};
  } else {
    fd = OpenExisting(path, O_RDWR | O_APPEND);
  }
  if (fd < 0 && (deleteFirst || errno == ENOENT)) {
    do {
      fd = open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return FileFailure{"open", target, errno};
  if (!AppendTextLine(fd, line)) {
    const int saved = errno;
    close(fd);
    return FileFailure{"write", target, saved};
  }
  if (close(fd) != 0 && errno != EINTR) return FileFailure{"close", target, errno};
  return std::nullopt;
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
    const WholeFileRead read = ReadWholeFileSteps(source, content);
    if (read != WholeFileRead::Done) FailErrno(read == WholeFileRead::NotOpened ? "open" : "read", source);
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
    const ssize_t n = PreadRetrying(fd, block + held, sizeof block - held, at);
    if (n < 0) CloseAndFail(fd, "read", path);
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
  const std::optional<std::string> whole = UnderCurrentDir(path);
  if (!whole) FailErrno("read", "the current directory");
  return *whole;
}
