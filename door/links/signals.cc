// Signal flags and the self-pipe that makes a signal end any poll.
#include "door/links/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>

#include "door/base/helpers.h"

namespace {

volatile sig_atomic_t Terminated = 0;
int WakePipe[2] = {-1, -1};
bool Installed = false;

void OnTermination(int) {
  const int saved = errno;
  Terminated = 1;
  if (WakePipe[1] >= 0) {
    const char byte = 's';
    (void)!write(WakePipe[1], &byte, 1);  // a full pipe already wakes the poll
  }
  errno = saved;
}

}  // namespace

void InstallSignalHandling() {
  if (Installed) return;
  Installed = true;
  if (pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) WakePipe[0] = WakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write or poll returns EINTR
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Hosts and operators stop a door with Ctrl-C or kill -INT too; SIGQUIT keeps
  // its default, for a core dump on purpose.
  sigaction(SIGINT, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool TerminationSignalled() { return Terminated != 0; }

int SignalWakeFd() { return WakePipe[0]; }

void DrainSignalWake() {
  if (WakePipe[0] < 0) return;
  char buf[64];
  while (read(WakePipe[0], buf, sizeof buf) > 0) {
  }
}

void PauseForEnding(int seconds) {
  // The kit's clock, as the limits use: a test that moves it ends the wait.
  const int64_t deadline = MonotonicMs() + int64_t(seconds) * 1000;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return;
    pollfd fd{WakePipe[0], POLLIN, 0};
    const int r = poll(&fd, WakePipe[0] >= 0 ? 1 : 0, int(left));
    if (r > 0) return;  // a termination signal: the host wants the process gone
    if (r < 0 && errno != EINTR) return;
  }
}
