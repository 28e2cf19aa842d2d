// Items appended to the host's daily news LOGNOW.TXT, and the news shown as the
// host shows it.
#pragma once

#include <string>
#include <string_view>

// The line written after every item.
extern const char* const NewsSeparator;

// Appends "  " + text (and the separator line when asked) to DropFileDir's LOGNOW.TXT.
void WriteNews(const std::string& text, bool separator);

// The news file's DOS text as a terminal shows it, in UTF-8 with a line end after
// each line: the backtick codes and door colour commands become ANSI colours (colour)
// or are removed (not colour); other door commands are removed.
std::string RenderNews(std::string_view bytes, bool colour);
