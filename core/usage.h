// What the program says about itself when asked (--help, -h, /?, --version),
// before the door kit starts.
#pragma once

#include <string>
#include <vector>

// The project's version, "X.Y.Z", as the build names it.
const char* GlmrVersion();

// What a parameter asks of the program before it starts.
enum class InfoWord { None, Help, Version };

// The first parameter that is --help, -h, /? or --version (any case); None when
// no parameter is one of them.
InfoWord FindInfoWord(const std::vector<std::string>& params);

// The text that --help writes.
const std::string& GlmrUsageText();

// When a parameter is an info word, writes its answer to standard output and ends
// with exit status 0; otherwise returns at once. Touches no file.
void AnswerInfoWords(int argc, char** argv);
