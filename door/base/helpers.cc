// Small helpers shared by every layer: numbers, text, paths, timers, chance.
#include <sys/time.h>
#include <time.h>

#include <cctype>
#include <climits>
#include <random>

#include "door/base/helpers.h"

// Null at start, so MonotonicMs reads the system clock until a caller sets a source of its own.
ClockFn MonotonicClock = nullptr;

std::string IntToStr(int32_t value) { return std::to_string(value); }

int32_t StrToInt(const std::string& text) {
  // The value of the leading number: optional blanks, an optional sign, digits.
  // A number beyond 32 bits is held at the type's limit rather than wrapping.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at 2147483648 after each digit keeps the next multiplication far inside 64
    // bits, however many digits follow. The limit is one above INT32_MAX so that "-2147483648"
    // still comes out exact; without a minus sign the check below brings it down to INT32_MAX.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

std::string UpperStr(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

std::string StripChar(const std::string& text, char ch) {
  // Both sides are folded to upper case, so the character goes in either case: 'a' takes "aAbB" to
  // "bB".
  const int target = std::toupper(static_cast<unsigned char>(ch));
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (std::toupper(static_cast<unsigned char>(c)) != target) kept += c;
  return kept;
}

std::string YesNoText(bool value) { return value ? "yes" : "no"; }

int16_t SatAdd16(int16_t a, int16_t b) {
  int32_t sum = int32_t(a) + int32_t(b);
  if (sum > INT16_MAX) return INT16_MAX;
  if (sum < INT16_MIN) return INT16_MIN;
  return int16_t(sum);
}

int32_t SatAdd32(int32_t a, int32_t b) {
  int64_t sum = int64_t(a) + int64_t(b);
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return int32_t(sum);
}

std::string AddBackslash(const std::string& path) {
  // An empty path stays empty: with a slash it would name the root instead of the current
  // directory.
  if (path.empty() || path.back() == '/' || path.back() == ':') return path;
  return path + "/";
}

std::string StripBackslash(const std::string& path) {
  // One slash goes at most, and "/" alone becomes "".
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

int64_t MonotonicMs() {
  if (MonotonicClock) return MonotonicClock();
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void TimerStart(TickTimer& timer, int32_t seconds) {
  // Widened before multiplying: in 32 bits anything above 2147483 seconds would overflow.
  timer.DeadlineMs = MonotonicMs() + int64_t(seconds) * 1000;
  timer.Running = true;
}

int32_t TimerSecondsLeft(const TickTimer& timer) {
  if (!timer.Running) return 0;
  // The division drops the part of a second: 29999 ms left gives 29. Up to 999 ms past the
  // deadline it gives 0, later a negative number, held at 0 below.
  int64_t left = (timer.DeadlineMs - MonotonicMs()) / 1000;
  if (left < 0) return 0;
  return left > INT32_MAX ? INT32_MAX : int32_t(left);
}

namespace {
std::mt19937& Generator() {
  // One generator serves the whole program. The seed is fixed, so a run that does not call
  // Randomize draws the same sequence each time.
  static std::mt19937 generator(5489u);
  return generator;
}
}  // namespace

uint32_t Random(uint32_t n) {
  // Without this, n - 1 would wrap to the largest 32-bit value.
  if (n == 0) return 0;
  std::uniform_int_distribution<uint32_t> pick(0, n - 1);
  return pick(Generator());
}

void Randomize() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  Generator().seed(uint32_t(tv.tv_sec) * 1000003u ^ uint32_t(tv.tv_usec));
}
