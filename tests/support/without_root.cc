/*
 * Runs permission cases as an ordinary user and prepares files for them. ExitStatusWithoutRoot
 * gives up root in a forked child only, so the test process keeps its rights. A tree must be
 * handed over before that, while still root.
 */
#include "tests/support/without_root.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

bool LeaveRoot() {
  if (geteuid() != 0) return true;
  // The user goes last: without root the groups could no longer be changed.
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
         setuid(kUnprivilegedId) == 0;
}

int ExitStatusWithoutRoot(const std::function<void()>& fn) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!LeaveRoot()) _exit(kCouldNotLeaveRoot);
    fn();
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HandTreeToUnprivileged(const std::string& dir) {
  if (geteuid() != 0) return true;
  bool handed = lchown(dir.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
  // lchown stands before && handed, so one failure does not stop the rest; it changes a link
  // itself, not its target.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    handed = lchown(e.path().c_str(), kUnprivilegedId, kUnprivilegedId) == 0 && handed;
  return handed;
}

gid_t OtherGroupForFiles() {
  if (geteuid() == 0) return getegid() == kUnprivilegedId ? 0 : kUnprivilegedId;
  gid_t groups[256];
  const int n = getgroups(256, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != getegid()) return groups[i];
  return gid_t(-1);
}

bool SetGroupAndMode(const std::string& path, gid_t group, mode_t mode) {
  return chown(path.c_str(), uid_t(-1), group) == 0 && chmod(path.c_str(), mode) == 0;
}

std::string GroupAndMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "<missing>";
  char text[48];
  std::snprintf(text, sizeof text, "%u %04o", unsigned(st.st_gid), unsigned(st.st_mode & 07777));
  return text;
}
