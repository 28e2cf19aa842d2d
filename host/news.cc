// Items appended to the host's daily news.
#include "host/news.h"

#include "door/door.h"

const char* const NewsSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-";

void WriteNews(const std::string& text, bool separator) {
  std::string path = AddBackslash(DropFileDir) + "LOGNOW.TXT";
  if (path.size() > 80) path.resize(80);
  path = ResolveExisting(path);  // a lower-case lognow.txt is the host's file
  AppendLine(path, "  " + text, false);
  if (separator) AppendLine(path, NewsSeparator, false);
}
