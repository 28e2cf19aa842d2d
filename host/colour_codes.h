// The host game's backtick colour codes and the title block every screen starts with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 1 while a backtick written through the kit waits for its code character.
extern uint8_t PendingBacktick;

// The kit's character hook: one character in, its translation out.
std::string TranslateColourChar(char ch);
// The same for a whole text, appended to out: the kit's text hook.
void TranslateColourText(std::string_view text, std::string& out);

// Translates every backtick code of a string (at most 255 characters out).
std::string TranslateColourCodes(const std::string& text);

// The same translation of a text of any length, uncut.
std::string ExpandColourCodes(std::string_view text);

// Clears the screen and writes an empty line, the translated title and the rule.
void ShowTitle(const std::string& title);
