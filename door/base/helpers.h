// Small helpers shared by every layer of the module: numbers, text, paths,
// timers, chance. Pure apart from the clock and the random source.
#pragma once

#include <cstdint>
#include <string>

std::string IntToStr(int32_t value);
int32_t StrToInt(const std::string& text);  // leading valid part; held at the 32-bit limits
// a to z upper-cased; every other byte as it is.
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
std::string UpperStr(const std::string& text);
std::string StripChar(const std::string& text, char ch);
std::string YesNoText(bool value);
int16_t SatAdd16(int16_t a, int16_t b);
int32_t SatAdd32(int32_t a, int32_t b);
std::string AddBackslash(const std::string& path);   // adds "/"
std::string StripBackslash(const std::string& path);

// A count-down timer on the monotonic clock.
struct TickTimer {
  int64_t DeadlineMs = 0;
  bool Running = false;
};
void TimerStart(TickTimer& timer, int32_t seconds);
int32_t TimerSecondsLeft(const TickTimer& timer);  // never negative

// Milliseconds of the monotonic clock; tests may replace the source.
int64_t MonotonicMs();
using ClockFn = int64_t (*)();
extern ClockFn MonotonicClock;  // null: the real clock

uint32_t Random(uint32_t n);  // uniform 0..n-1, 0 when n is 0
void Randomize();             // seeds from the time of day
