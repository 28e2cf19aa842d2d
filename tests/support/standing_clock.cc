#include "tests/support/standing_clock.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "door/base/helpers.h"

namespace {

// A signal sent to the process and not yet handled (its status's pending masks).
bool SignalPending(pid_t id) {
  std::ifstream in("/proc/" + std::to_string(id) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        line.find_first_not_of("0\t ", 7) != std::string::npos)
      return true;
  }
  return false;
}

// Waits for the thread or process to sleep in a system call that `wanted` accepts.
template <typename Wanted>
bool WaitUntilSleepingIn(pid_t id, std::chrono::milliseconds timeout, Wanted wanted) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // A thread of this process is found under its task, a process under its own id.
  const std::string own = "/proc/self/task/" + std::to_string(id) + "/syscall";
  const std::string other = "/proc/" + std::to_string(id) + "/syscall";
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(id == getpid() || access(own.c_str(), F_OK) != 0 ? other : own);
    long number = -1;
    if (in >> number && wanted(number)) return true;
    // Nothing to wait on: a look every few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool IsPoll(long number) { return number == SYS_poll || number == SYS_ppoll; }

}  // namespace

bool WaitUntilSleepingInPoll(pid_t id, std::chrono::milliseconds timeout) {
  return WaitUntilSleepingIn(id, timeout, IsPoll);
}

bool WaitUntilSleepingInWrite(pid_t id, std::chrono::milliseconds timeout) {
  return WaitUntilSleepingIn(id, timeout, [id](long number) { return number == SYS_write && !SignalPending(id); });
}

SleepingIn WaitUntilSleepingInWriteOrPoll(pid_t id, std::chrono::milliseconds timeout) {
  SleepingIn found = SleepingIn::Neither;
  WaitUntilSleepingIn(id, timeout, [&](long number) {
    if (number == SYS_write && !SignalPending(id)) found = SleepingIn::Write;
    if (IsPoll(number)) found = SleepingIn::Poll;
    return found != SleepingIn::Neither;
  });
  return found;
}

bool MoveProbeClock(pid_t pid, int ms) {
  sigval value{};
  value.sival_int = ms;
  return sigqueue(pid, SIGRTMIN, value) == 0;
}

namespace {

std::atomic<int64_t> Shown{1000000};
std::atomic<int64_t> Moved{0};
int64_t WaitMs = 0;
int64_t StandingClock() { return Shown.load() + Moved.load(); }

void ReportEnd() {
  const int64_t moved = Moved.load();
  if (moved == WaitMs) std::_Exit(0);
  std::fprintf(stderr, "the wait ended with the clock moved %lld of %lld ms\n", (long long)moved,
               (long long)WaitMs);
  std::_Exit(moved == 0 ? 2 : 1);
}

}  // namespace

void SetStandingClock(int64_t ms) { Shown = ms; }

void EndOnAStandingClock(int seconds, const std::function<void()>& ending) {
  WaitMs = int64_t(seconds) * 1000;
  MonotonicClock = StandingClock;
  std::atexit(ReportEnd);
  // A signal that only interrupts the wait's poll, so that it looks at the clock again.
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  sigaction(SIGUSR2, &wake, nullptr);
  const pid_t waiting = pid_t(syscall(SYS_gettid));
  const pthread_t main = pthread_self();
  std::thread([waiting, main] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An ending that gave up root first made the process undumpable, and its own
    // threads' states unreadable: made readable again each look.
    bool waits = false;
    do {
      prctl(PR_SET_DUMPABLE, 1);
      waits = WaitUntilSleepingInPoll(waiting, std::chrono::milliseconds(20));
    } while (!waits && std::chrono::steady_clock::now() < until);
    if (!waits) {
      std::fprintf(stderr, "the ending never waited\n");
      std::_Exit(3);
    }
    Moved = WaitMs - 1;
    pthread_kill(main, SIGUSR2);
    // Time for a wait that is too short to end before the clock reaches its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Moved = WaitMs;
    pthread_kill(main, SIGUSR2);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::fprintf(stderr, "the wait did not end when the clock reached its end\n");
    std::_Exit(3);
  }).detach();
  ending();
  std::fprintf(stderr, "the ending returned\n");
  std::_Exit(4);
}
