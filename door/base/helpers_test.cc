/*
 * Checks the number, text, path, timer and random helpers, mostly by tables of inputs and expected
 * results. The timer test puts its own clock behind MonotonicClock and moves it by hand, so it
 * needs no waiting and gives exact results. The random test uses the real generator, seeded from
 * the time of day.
 */
#include <gtest/gtest.h>

#include <climits>

#include "door/base/helpers.h"

TEST(Helpers, StrToIntTakesTheLeadingNumber) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},           {"12abc", 12},       {"abc", 0},           {"  7", 7},
      {"-15", -15},      {"+3", 3},           {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},              {"99999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},             {"-99999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(Helpers, SaturatingAdditionsHoldAtTheLimits) {
  EXPECT_EQ(SatAdd16(10000, 30000), 32767);
  EXPECT_EQ(SatAdd16(-10000, -30000), -32768);
  EXPECT_EQ(SatAdd16(5, -7), -2);
  EXPECT_EQ(SatAdd32(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(SatAdd32(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(SatAdd32(0, -1), -1);
}

TEST(Helpers, TextAndPaths) {
  // The byte 0x82 lies outside a to z and must come through unchanged.
  EXPECT_EQ(UpperStr("abc Z\x82"), "ABC Z\x82");
  EXPECT_EQ(StripChar("N,E,g,?", ','), "NEg?");
  EXPECT_EQ(StripChar("aAbB", 'a'), "bB");
  EXPECT_EQ(YesNoText(true), "yes");
  EXPECT_EQ(YesNoText(false), "no");
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_EQ(AddBackslash("/host"), "/host/");
  EXPECT_EQ(AddBackslash("/host/"), "/host/");
  EXPECT_EQ(AddBackslash("C:"), "C:");
  EXPECT_EQ(StripBackslash("/a/b/"), "/a/b");
  EXPECT_EQ(StripBackslash("/a/b"), "/a/b");
  EXPECT_EQ(IntToStr(-32768), "-32768");
}

namespace {
int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }
}  // namespace

TEST(Helpers, TimerCountsWholeSecondsAndNeverGoesNegative) {
  MonotonicClock = FakeClock;
  FakeNow = 1000;
  TickTimer timer;
  // A timer that was not started has no time left, whatever the clock says.
  EXPECT_EQ(TimerSecondsLeft(timer), 0);
  TimerStart(timer, 30 * 60);
  // Whole seconds left, to the second: a part of a second left over does not count.
  const struct {
    int64_t ElapsedMs;
    int32_t Left;
  } steps[] = {{0, 1800}, {1, 1799}, {999, 1799}, {1000, 1799}, {(10 * 60 + 30) * 1000, 1170},
               {1799 * 1000 - 1, 1}, {1799 * 1000, 1}, {1800 * 1000 - 1, 0}, {1800 * 1000, 0}};
  for (const auto& s : steps) {
    // Set from the start time, not from the step before, so each row stands alone.
    FakeNow = 1000 + s.ElapsedMs;
    EXPECT_EQ(TimerSecondsLeft(timer), s.Left) << s.ElapsedMs << " ms on";
  }
  // An hour past the deadline the difference is -3600 seconds, which must read as 0.
  FakeNow += 3600 * 1000;
  EXPECT_EQ(TimerSecondsLeft(timer), 0);
  // The pointer is global: left in place, the stopped clock would reach later tests in the same
  // process.
  MonotonicClock = nullptr;
}

TEST(Helpers, RandomStaysInRangeAndCoversIt) {
  Randomize();
  EXPECT_EQ(Random(0), 0u);
  EXPECT_EQ(Random(1), 0u);
  bool seen[10] = {};
  // With 2000 draws from ten values, the chance that a uniform source misses one is below 1 in
  // 10^90, so the changing seed does not make this test unsteady.
  for (int i = 0; i < 2000; ++i) {
    uint32_t r = Random(10);
    ASSERT_LT(r, 10u);
    seen[r] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}
