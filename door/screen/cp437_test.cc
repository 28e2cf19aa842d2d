#include "door/screen/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// The system's own conversion of one byte from IBM437 to UTF-8, an independent
// source for the table.
std::string SystemUtf8(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == iconv_t(-1)) return "<no IBM437 converter>";
  char in[1] = {char(byte)};
  char out[8] = {};
  char* from = in;
  char* to = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t done = iconv(cd, &from, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == size_t(-1)) return "<iconv failed: " + std::to_string(errno) + ">";
  return std::string(out, sizeof out - outLeft);
}

std::string Utf8Of(char32_t cp) {
  std::string text;
  AppendUtf8(text, cp);
  return text;
}

}  // namespace

// Every byte of the upper half is what the system's converter makes of it, both
// as text and as the glyph shown; and each character goes back to its byte.
TEST(Cp437, UpperHalfAgreesWithTheSystemsConverter) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string expected = SystemUtf8(uint8_t(b));
    EXPECT_EQ(Cp437ToUtf8(std::string(1, char(b))), expected) << std::hex << b;
    EXPECT_EQ(Utf8Of(Cp437ToUnicode(uint8_t(b))), expected) << std::hex << b;
    EXPECT_EQ(Utf8Of(Cp437Glyph(uint8_t(b))), expected) << std::hex << b;
    uint8_t back = 0;
    EXPECT_TRUE(UnicodeToCp437(Cp437ToUnicode(uint8_t(b)), back) && back == b) << std::hex << b;
  }
}

// The converter gives the control codes themselves for 0x00-0x1F and 0x7F; the
// screen shows their pictures, as the PC's character generator drew them.
TEST(Cp437, ControlBytesShowTheirPictures) {
  const char32_t pictures[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
  };
  for (int b = 0; b < 0x20; ++b) {
    EXPECT_EQ(SystemUtf8(uint8_t(b)), std::string(1, char(b))) << b;
    EXPECT_EQ(Cp437Glyph(uint8_t(b)), pictures[b]) << b;
    EXPECT_EQ(Cp437ToUnicode(uint8_t(b)), char32_t(b)) << b;  // as text, the byte itself
    uint8_t back = 0;
    if (b > 0) {
      EXPECT_TRUE(UnicodeToCp437(pictures[b], back) && back == b) << b;
    }
  }
  EXPECT_EQ(SystemUtf8(0x7F), "\x7f");
  EXPECT_EQ(Cp437Glyph(0x7F), U'\u2302');
  uint8_t back = 0;
  EXPECT_TRUE(UnicodeToCp437(U'\u2302', back) && back == 0x7F);
}
