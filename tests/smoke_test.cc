/*
 * Checks that each byte from 0x80 to 0xFF survives conversion to UTF-8 and back, and that an
 * unmappable character is refused.
 */
#include <gtest/gtest.h>
#include "door/screen/cp437.h"

TEST(Cp437, RoundTripsEveryHighByte) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::string utf8 = Cp437ToUtf8(std::string(1, char(b)));
    std::string back;
    ASSERT_TRUE(Utf8ToCp437(utf8, back)) << b;
    EXPECT_EQ(back, std::string(1, char(b)));
  }
  std::string out;
  EXPECT_FALSE(Utf8ToCp437("\xE2\x82\xAC", out));  // the euro sign is not in CP437
}
