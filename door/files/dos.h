// File and directory services with the platform's error numbers. Every failure
// of an open, read, write, seek, close or delete ends the program through
// RunError, which runs the exit chain; callers never see a failed operation
// (unless a call says it gives the failure back).
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Ends the program with "Runtime error NNN" and that number as exit status. detail
// names the operation and the file with the system's reason; it goes with the number
// to standard error (unless that reaches the caller) and into the door-log line.
[[noreturn]] void RunError(int code, const std::string& detail);

// path as a whole path for a report: a relative one with the working directory
// (where it was just opened) in front; an empty one unchanged.
std::string WholePath(const std::string& path);

// The run-time error of operation on path (named whole) that failed with errno.
[[noreturn]] void FileOperationFailed(const std::string& operation, const std::string& path);

// A file operation that failed: what was done, to which file, and errno's value.
struct FileFailure {
  std::string Operation;
  std::string Path;
  int Error = 0;
};

// The run-time error of a failed operation.
[[noreturn]] void RunErrorFor(const FileFailure& failure);

// Why FileExists is false for path: the system's reason, or what is there instead.
std::string WhyNoFile(const std::string& path);

// What the file layer reaches above itself, put in place by DoorInstallKit (tests
// may put fakes here). Until then the lines go nowhere.
struct FilePorts {
  // Writes one of CopyFileTo's lines on the screen, which lies above the files.
  void (*WriteLine)(const std::string& text);
};
FilePorts& FilePortsInUse();

// How the lookups and masks read a directory's next entry: readdir, unless a test
// puts a failing reader here. Null with errno 0 at the end, with errno set on failure.
using DirectoryEntryReader = struct dirent* (*)(DIR*);
extern DirectoryEntryReader ReadDirectoryEntry;

// The error number of a failed system call's errno.
int DosErrorFromErrno(int err);

// The path of an existing file, matching the last component without regard to
// case when the exact name is absent; the path unchanged when nothing matches. A
// directory that cannot be read ends the run (here and wherever a name is looked
// up or a mask matched) with the run-time error of that read.
std::string ResolveExisting(const std::string& path);

// The file that a path reaches through symbolic links in its last component: the
// path itself when that is no link or does not exist, else the link's target
// (relative targets taken from the link's directory), followed again while it is a
// link. A file replaced there stays the file that others read through the link.
std::string FollowLinks(const std::string& path);

// A plain file of that name exists (no directory); false for an empty name.
bool FileExists(const std::string& path);

// Adds line and CR LF as a line of its own that every reader of the file sees:
// after a CR LF completing a last line without one, in place of a Ctrl-Z that ends
// the file, or in front of a Ctrl-Z that other bytes follow; every other byte stays.
// One write per line, nodes taking turns through a lock on the file. Nothing for an
// empty name; deleteFirst removes the file before writing.
void AppendLine(const std::string& path, const std::string& line, bool deleteFirst);

// AppendLine that gives its failure back instead of ending the run.
std::optional<FileFailure> TryAppendLine(const std::string& path, const std::string& line,
                                         bool deleteFirst);

// Every file matching the mask's last component (* and ? wildcards, any case).
void DeleteFiles(const std::string& mask);

// Copies every file matching mask to dest (a file name, or a directory ending in
// "/"), writing "Copying " source " to " destination on the local screen.
void CopyFileTo(const std::string& mask, const std::string& dest);

// Deletes one existing file.
void DeleteFile(const std::string& path);

// Changes the current directory.
void ChangeDir(const std::string& dir);

// Replaces path with contents in one rename (temporary file in the same directory);
// a link is followed first, so its target is replaced, not the link.
void WriteFileAtomic(const std::string& path, const std::string& contents);

// How a record is read: just to be read (a read-only file will do), or to be
// written back later, so that a file that cannot take the write fails already here.
enum class RecordRead { Only, ForUpdate };

// Fixed-record files: open the existing file, one positioned transfer, close. A
// read opens it for reading (or reading and writing, for an update), a write for
// reading and writing. A short read ends with 100, a short write with 101.
void ReadRecord(const std::string& path, int64_t index, size_t size, void* buffer,
                RecordRead mode = RecordRead::Only);
void WriteRecord(const std::string& path, int64_t index, size_t size, const void* buffer);

// Takes the whole records of a fixed-record file one at a time.
class RecordSink {
 public:
  virtual void Record(const uint8_t* bytes) = 0;

 protected:
  ~RecordSink() = default;
};

// Every whole record of an existing fixed-record file in order, in one open (for
// reading, as ReadRecord opens it, so the same files fail), a pass of reads in fixed
// blocks and one close. A trailing partial record is not given; failures end with
// the run-time error of the failed step.
void ScanRecords(const std::string& path, size_t size, RecordSink& sink);

// Size in bytes of an existing file, opened for reading (RunError when it cannot be opened).
uint64_t FileSize(const std::string& path);

// Creates (or empties) a file.
void CreateEmptyFile(const std::string& path);

// The file's modification date in local time. False when it has none (missing).
bool FileDate(const std::string& path, int& year, int& month, int& day);

// Today's date on the local clock.
void Today(int& year, int& month, int& day);

// The absolute form of a path (relative ones against the current directory).
std::string AbsolutePath(const std::string& path);
