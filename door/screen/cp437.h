// The DOS code page 437 and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a CP437 byte; 0x01-0x1F and 0x7F give their pictures, 0 a space.
char32_t Cp437Glyph(uint8_t byte);

// The Unicode character of a byte as text: 0x80-0xFF mapped, 0x00-0x7F unchanged.
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// CP437 text to UTF-8; bytes below 0x80 pass unchanged.
std::string Cp437ToUtf8(std::string_view bytes);

// The CP437 byte for a code point (ASCII as itself, the glyphs of 0x80-0xFF and of
// the control pictures); false when CP437 has no such character.
bool UnicodeToCp437(char32_t cp, uint8_t& byte);

// UTF-8 text to CP437; false (and out unchanged) when a character is missing from
// CP437 or the text is not valid UTF-8.
bool Utf8ToCp437(std::string_view utf8, std::string& out);
