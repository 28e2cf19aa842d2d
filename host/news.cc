// Items appended to the host's daily news, and the news shown.
#include "host/news.h"

#include "door/door.h"
#include "host/colour_codes.h"
#include "host/text_lines.h"

const char* const NewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-";

void WriteNews(const std::string& text, bool separator) {
  // Whole however long the host's directory; a lower-case lognow.txt is the host's file.
  const std::string path = ResolveExisting(AddBackslash(DropFileDir) + "LOGNOW.TXT");
  AppendLine(path, "  " + text, false);
  if (separator) AppendLine(path, NewsSeparator, false);
}

std::string RenderNews(std::string_view bytes, bool colour) {
  std::string text;
  for (const std::string& line : SplitTextLines(bytes, NoLineLimit, NoLineLimit)) text += line + "\n";
  return MarkupToTerminalText(ExpandColourCodes(text), colour);
}
