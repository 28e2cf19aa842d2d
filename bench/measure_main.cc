// The performance measurement's launcher, so that what it reports is the program's
// own and not that of a script that starts it:
//   glmr_measure OUT PROGRAM [ARGS...]
//     runs PROGRAM and writes its peak resident memory in KiB, its wall time in
//     microseconds and its wait status to OUT;
//   glmr_measure --first-byte OUT PROGRAM [ARGS...]
//     runs PROGRAM on a new pseudo-terminal (its controlling terminal and standard
//     input, output and error), writes the microseconds from the start to the first
//     byte it sends there to OUT, and then kills it.
// Linked statically and allocating nothing: a process's peak memory counts what it
// held before exec, and this one holds little.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

long long NowUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

bool WriteResult(const char* path, const char* line) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const size_t n = std::strlen(line);
  const bool ok = write(fd, line, n) == ssize_t(n);
  return close(fd) == 0 && ok;
}

int RunMeasured(const char* out, char** argv) {
  const long long t0 = NowUs();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  char line[96];
  std::snprintf(line, sizeof line, "%ld %lld %d\n", usage.ru_maxrss, NowUs() - t0, status);
  return WriteResult(out, line) ? 0 : 1;
}

int RunToFirstByte(const char* out, char** argv) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
  const long long t0 = NowUs();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    execv(argv[0], argv);
    _exit(127);
  }
  close(slave);
  long long firstByte = -1;
  pollfd p{master, POLLIN, 0};
  char buf[4096];
  // No byte (a read of EIO) means the program ended without one.
  if (poll(&p, 1, 20000) > 0 && read(master, buf, sizeof buf) > 0) firstByte = NowUs() - t0;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (firstByte < 0) return 1;
  char line[48];
  std::snprintf(line, sizeof line, "%lld\n", firstByte);
  return WriteResult(out, line) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--first-byte") == 0) return RunToFirstByte(argv[2], argv + 3);
  if (argc >= 3 && argv[1][0] != '-') return RunMeasured(argv[1], argv + 2);
  std::fprintf(stderr, "usage: glmr_measure [--first-byte] OUT PROGRAM [ARGS...]\n");
  return 2;
}
