// Items appended to the host's daily news LOGNOW.TXT.
#pragma once

#include <string>

// The line written after every item.
extern const char* const NewsSeparator;

// Appends "  " + text (and the separator line when asked) to DropFileDir's LOGNOW.TXT.
void WriteNews(const std::string& text, bool separator);
