// A program run on a pseudo-terminal for end-to-end tests, with its screen kept in a
// VtermScreen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/vterm_screen.h"

// How to start the program.
struct PtyOptions {
  std::vector<std::string> Argv;  // Argv[0] is the program: a path, or a name looked up in PATH
  std::string Directory;          // working directory; empty keeps the test's own
  // Extra environment entries, NAME -> value; they override the inherited ones.
  std::vector<std::pair<std::string, std::string>> Environment;
  std::string Locale = "C";  // LANG and LC_ALL; "C" makes the program send CP437
  int Rows = 25;
  int Columns = 80;
  // Descriptors the child keeps: {descriptor in this process, number in the child}.
  // Every other descriptor above 2 is closed in the child.
  std::vector<std::pair<int, int>> InheritFds;
  // When not -1, the child's standard input / output / error is this descriptor instead
  // of the pseudo-terminal (which stays its controlling terminal).
  int StdinFd = -1;
  int StdoutFd = -1;
  int StderrFd = -1;
  // Permission cases: the child gives up root before the program starts, when the
  // tests run as root (see without_root.h).
  bool WithoutRoot = false;
};

// One child on a pseudo-terminal. A reader thread drains the terminal as the child
// writes; the screen is brought up to date by every query from the test's thread.
class PtySession {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
  // WaitExit's result when the child did not end in time (it is then killed).
  static constexpr int kTimedOut = -1;
  // WaitExit's result for a child ended by signal sig.
  static constexpr int SignalStatus(int sig) { return 256 + sig; }

  // Starts the program; Started() tells whether that worked.
  explicit PtySession(const PtyOptions& options);
  // Starts argv with the default options.
  explicit PtySession(std::vector<std::string> argv);
  // Kills and reaps a child still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // True when the child was forked and its program executed (an exec failure ends the
  // child with status 127).
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Writes keys to the terminal; false when they could not all be written. Wait for the
  // program's first screen before typing: keys that arrive before it sets raw mode are
  // echoed and line-edited by the terminal.
  bool Type(std::string_view bytes);
  // Waits until the predicate holds for the screen; false at the deadline, or when the
  // child's output ended without it holding.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& predicate,
               std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until some screen row holds the UTF-8 text.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until the raw bytes received hold the substring.
  bool WaitForBytes(std::string_view substring,
                    std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reaps the child: its exit status 0..255, SignalStatus(sig), or kTimedOut (the child
  // is then killed and reaped). Also waits, within the same deadline, for the output the
  // child left on the terminal. A second call gives the same result.
  int WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Closes the master side: the child's terminal hangs up (SIGHUP, then EIO on reads).
  // The child is still reaped by WaitExit or the destructor.
  void Hangup();
  // Sends a signal to the child.
  bool Signal(int sig);

  // The test stops reading the terminal, as a caller whose terminal froze: what the
  // child writes stays in the terminal until its buffer is full. Reading resumes
  // with ResumeReading, and by itself once the child has ended.
  void PauseReading();
  void ResumeReading();
  // Keys typed that the child has not read yet are waiting in the terminal.
  bool InputPending();
  // Waits up to timeout for the child to end, without killing it; true when it has.
  bool HasExited(std::chrono::milliseconds timeout);

  // Every byte received so far.
  std::string Bytes();
  // The screen, up to date with the bytes received.
  const VtermScreen& Screen();
  // The screen and the last bytes received, for failure messages.
  std::string ScreenDump();

 private:
  void Start(const PtyOptions& options);
  void ReaderLoop();
  // Asks the reader to act ('h' hang up, 'q' quit).
  void TellReader(char command);
  // Kills the child's process group and waits until the reader has reaped it.
  void KillAndReap(std::unique_lock<std::mutex>& lock);
  // Feeds pending bytes to the screen; the caller holds mutex_.
  void SyncLocked();

  pid_t pid_ = -1;
  int master_ = -1;
  // A slave descriptor of our own, so the terminal stays readable when the child moves
  // its standard streams elsewhere; closed once the child is reaped.
  int slave_ = -1;
  int pidfd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::string pending_;  // received, not yet on the screen
  bool output_ended_ = false;
  bool hung_up_ = false;
  bool paused_ = false;  // the reader leaves the terminal alone
  bool exited_ = false;
  int status_ = kTimedOut;
  bool timed_out_ = false;
  std::unique_ptr<VtermScreen> screen_;
};
