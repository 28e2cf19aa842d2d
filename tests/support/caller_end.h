// The caller's side of a serial line or a socket in end-to-end tests: a reader thread
// collects every byte the program sends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CallerEnd {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
  // Called on the reader thread, with the lock held, for every chunk received.
  using Observer = std::function<void(std::string_view bytes)>;

  // Takes fd; keep (when not -1) is closed with it, after it.
  explicit CallerEnd(int fd, int keep = -1, Observer observer = nullptr);
  ~CallerEnd() { HangUp(); }
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  bool Send(std::string_view bytes);

  // Waits until the bytes received hold text; false at the deadline or once the
  // line has ended without it.
  bool WaitForBytes(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);

  // Waits until condition (evaluated with the lock held) is true, the line has ended
  // or the deadline has passed; gives the condition.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kDefaultTimeout);

  // The lock that guards what the reader thread and the observer change.
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

  std::string Bytes();
  // The same while the lock is held (in a condition or an observer).
  const std::string& BytesLocked() const { return bytes_; }

  // Closes the caller's end: the program's line hangs up.
  void HangUp();

 private:
  void ReadLoop();

  int fd_;
  int keep_;
  Observer observer_;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string bytes_;
  bool ended_ = false;
};
