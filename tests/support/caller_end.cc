/*
 * Plays the far end of a line: a background thread gathers what arrives on the descriptor into a
 * buffer, while test threads send bytes or sleep on a condition variable until the buffer
 * satisfies them. One mutex guards the buffer, the end flag and the closing of descriptors. A pipe
 * wakes the thread out of its poll, so that hanging up can join it before the descriptors go.
 */
#include "tests/support/caller_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CallerEnd::CallerEnd(int fd, int keep, Observer observer)
    : fd_(fd), keep_(keep), observer_(std::move(observer)) {
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  reader_ = std::thread([this] { ReadLoop(); });
}

bool CallerEnd::Send(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return false;
  return write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

bool CallerEnd::WaitForBytes(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return bytes_.find(text) != std::string::npos; }, timeout);
}

bool CallerEnd::WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The end of the line also stops the wait, since no more bytes can come; text that arrived
  // before the end still counts.
  changed_.wait_for(lock, timeout, [&] { return condition() || ended_; });
  return condition();
}

std::string CallerEnd::Bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

void CallerEnd::HangUp() {
  if (reader_.joinable()) {
    (void)!write(wake_[1], "q", 1);
    // Join before locking: the reader may need the mutex to finish, and it uses fd_ until it
    // returns.
    reader_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) close(fd_);
  if (keep_ >= 0) close(keep_);
  fd_ = keep_ = -1;
  for (int& w : wake_) {
    if (w >= 0) close(w);
    w = -1;
  }
}

void CallerEnd::ReadLoop() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    std::lock_guard<std::mutex> lock(mutex_);
    if (n <= 0) {
      ended_ = true;
      changed_.notify_all();
      return;
    }
    bytes_.append(buf, size_t(n));
    if (observer_) observer_(std::string_view(buf, size_t(n)));
    changed_.notify_all();
  }
}
