// The kit's clock standing still in tests, so that what waits on it waits until the
// test moves it: timed endings checked to the millisecond, on any machine's load.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>

// Until timeout passes, waits for the thread or process id to sleep in poll (where
// the kit's waits sleep). False when it does not.
bool WaitUntilSleepingInPoll(pid_t id, std::chrono::milliseconds timeout);

// Where a process was found asleep: in a write that no signal waits to cut (a
// terminal nobody reads), in poll, or neither before the timeout passed.
enum class SleepingIn { Write, Poll, Neither };
SleepingIn WaitUntilSleepingInWriteOrPoll(pid_t id, std::chrono::milliseconds timeout);
// The same for the write alone.
bool WaitUntilSleepingInWrite(pid_t id, std::chrono::milliseconds timeout);

// Moves the clock of a door probe started with --standing-clock on by ms.
bool MoveProbeClock(pid_t pid, int ms);

// Sets the time that the standing clock of EndOnAStandingClock shows, before its moves
// (from ending, for the steps that come before the ending's wait).
void SetStandingClock(int64_t ms);

// Runs ending, which must end the process through the exit chain with a wait of the
// given seconds on the kit's clock, with that clock standing. Once the wait sleeps,
// the clock is moved to one millisecond before its end and, a moment later, to its
// end. The process then exits with 0 when the wait ended exactly there, else with 1
// when it ended early, 2 when the clock had not moved or 3 when it did not end
// (with the reason on standard error). For a death test's child.
[[noreturn]] void EndOnAStandingClock(int seconds, const std::function<void()>& ending);
