// Items appended to the host's daily news, and the news shown.
#include "host/news.h"

#include "door/cp437.h"
#include "door/door.h"
#include "door/dos.h"
#include "door/markup.h"
#include "host/colour_codes.h"
#include "host/text_lines.h"

const char* const NewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-";

void WriteNews(const std::string& text, bool separator) {
  std::string path = AddBackslash(DropFileDir) + "LOGNOW.TXT";
  if (path.size() > 80) path.resize(80);
  path = ResolveExisting(path);  // a lower-case lognow.txt is the host's file
  AppendLine(path, "  " + text, false);
  if (separator) AppendLine(path, NewsSeparator, false);
}

std::string RenderNews(std::string_view bytes, bool colour) {
  std::string out;
  MarkupParser parser;
  uint8_t background = 0, foreground = 7;
  bool coloured = false;
  auto setColour = [&](uint8_t b, uint8_t f) {
    background = b;
    foreground = f;
    if (!colour) return;
    out += AnsiColour(background, foreground);
    coloured = true;
  };
  for (const std::string& line : SplitTextLines(bytes, NoLineLimit, NoLineLimit)) {
    for (char ch : ExpandColourCodes(line)) {
      MarkupStep(parser, uint8_t(ch));
      switch (parser.Action) {
        case MarkupAction::Plain:
          // A control byte would act on the terminal; its CP437 picture shows instead.
          AppendUtf8(out, parser.Byte < 0x20 || parser.Byte == 0x7f ? Cp437Glyph(parser.Byte)
                                                                     : Cp437ToUnicode(parser.Byte));
          break;
        case MarkupAction::Invalid:
          out += Cp437ToUtf8(parser.InvalidText());
          break;
        case MarkupAction::ColourPair:
          // A bright background is shown as blinking, as on the PC.
          setColour(uint8_t(parser.Arg1 & 7), uint8_t((parser.Arg2 & 15) | (parser.Arg1 > 7 ? 0x80 : 0)));
          break;
        case MarkupAction::Foreground:
          setColour(background, uint8_t(parser.Arg1 & 15));
          break;
        case MarkupAction::Background:
          setColour(uint8_t(parser.Arg1 & 7), foreground);
          break;
        default:
          break;  // cursor moves, pauses and targets have no place in a listing
      }
    }
    // A sequence cut by the line end shows as text, as the screen would show it.
    if (parser.State != MarkupState::Idle && parser.State != MarkupState::Complete) {
      out += Cp437ToUtf8(parser.InvalidText());
      parser = MarkupParser{};
    }
    out += '\n';
  }
  if (coloured) out += "\x1b[0m";
  return out;
}
