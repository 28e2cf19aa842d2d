// The host game's backtick colour codes turned into the kit's ^PC colour commands.
#include "host/colour_codes.h"

#include <cstddef>

#include "door/door.h"

uint8_t PendingBacktick = 0;

namespace {

constexpr char Backtick = '`';
constexpr size_t MaxText = 255;

struct ColourCode {
  char Code;
  const char* Command;  // ^PC, black background, foreground digit
};

// The 15 host codes; the string translation also removes `B / `b.
constexpr ColourCode ColourCodeTable[] = {
    {'1', "\x10" "C01"}, {'2', "\x10" "C02"}, {'3', "\x10" "C03"}, {'4', "\x10" "C04"},
    {'5', "\x10" "C05"}, {'6', "\x10" "C06"}, {'7', "\x10" "C07"}, {'8', "\x10" "C08"},
    {'9', "\x10" "C09"}, {'0', "\x10" "C0A"}, {'!', "\x10" "C0B"}, {'@', "\x10" "C0C"},
    {'#', "\x10" "C0D"}, {'$', "\x10" "C0E"}, {'%', "\x10" "C0F"},
};

const char* CommandFor(char code) {
  for (const ColourCode& entry : ColourCodeTable) {
    if (entry.Code == code) return entry.Command;
  }
  return nullptr;
}

// The line under every title: its colour command, then 77 characters of "-="
// beginning and ending with "-".
const std::string& TitleRuleLine() {
  static const std::string line = [] {
    std::string rule = "\x10" "C0A";
    for (int i = 0; i < 77; ++i) rule += (i % 2 == 0) ? '-' : '=';
    return rule;
  }();
  return line;
}

void AppendTranslated(char ch, std::string& out) {
  if (ch == Backtick) {
    ++PendingBacktick;
    if (PendingBacktick >= 2) {
      // A doubled backtick shows one and still waits for a code character.
      PendingBacktick = 1;
      out += Backtick;
    }
    return;
  }
  if (PendingBacktick == 0) {
    out += ch;
    return;
  }
  PendingBacktick = 0;
  if (const char* command = CommandFor(ch)) {
    out += command;
    return;
  }
  out += Backtick;
  out += ch;
}

}  // namespace

std::string TranslateColourChar(char ch) {
  std::string out;
  AppendTranslated(ch, out);
  return out;
}

void TranslateColourText(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (PendingBacktick == 0) {
      // Between codes the text is copied as it is, up to the next backtick.
      const size_t tick = text.find(Backtick, i);
      const size_t end = tick == std::string_view::npos ? text.size() : tick;
      out.append(text.substr(i, end - i));
      i = end;
      if (i == text.size()) break;
    }
    AppendTranslated(text[i], out);
    ++i;
  }
}

std::string TranslateColourCodes(const std::string& text) {
  if (text.find(Backtick) == std::string::npos) return text;
  std::string out = ExpandColourCodes(text);
  if (out.size() > MaxText) out.resize(MaxText);
  return out;
}

std::string ExpandColourCodes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == Backtick && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (const char* command = CommandFor(next)) {
        out += command;
        ++i;
        continue;
      }
      if (next == 'B' || next == 'b') {
        ++i;
        continue;
      }
    }
    out += ch;
  }
  return out;
}

void ShowTitle(const std::string& title) {
  DoorClearScreen();
  DoorWriteLn("");
  DoorWriteLn(TranslateColourCodes(title));
  DoorWriteLn(TitleRuleLine());
}
