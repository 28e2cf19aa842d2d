#include "tests/support/without_root.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

bool LeaveRoot() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
         setuid(kUnprivilegedId) == 0;
}

int ExitStatusWithoutRoot(const std::function<void()>& fn) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!LeaveRoot()) _exit(kCouldNotLeaveRoot);
    fn();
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
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    handed = lchown(e.path().c_str(), kUnprivilegedId, kUnprivilegedId) == 0 && handed;
  return handed;
}
