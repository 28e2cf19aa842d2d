// The usage text and the version line of glmr.
#include "core/usage.h"

#include <cstdio>
#include <cstdlib>

#include "door/door.h"

#ifndef GLMR_VERSION
#error "GLMR_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace {

struct InfoWordName {
  const char* Word;  // upper case; parameters are compared upper-cased
  InfoWord Kind;
};

// Spellings must be in upper case here or they can never match: "-h" is looked up as "-H".
const InfoWordName kInfoWords[] = {
    {"--HELP", InfoWord::Help},
    {"-H", InfoWord::Help},
    {"/?", InfoWord::Help},
    {"--VERSION", InfoWord::Version},
};

// The defaults and limits are typed into the text, with nothing here tying them to the code that
// reads the switches, so a change there has to be repeated by hand.
const char kUsage[] =
    "Usage: glmr [WORD] [SWITCHES]\n"
    "\n"
    "Gloomry Mansion, an add-on module for the Kaxo door game. The game starts it\n"
    "for one player on one node with door switches; the sysop runs it with a word.\n"
    "\n"
    "Command words (any case, anywhere on the line; the first one found acts):\n"
    "  EDIT          the sysop editor for rooms and ghosts, on the local console\n"
    "  INSTALL       add the module to the game's module list, announce it\n"
    "  UNINSTALL     remove the module from the list, announce it\n"
    "  TEST          end at once with exit status 0; touches nothing\n"
    "Without a command word the program runs a player's visit.\n"
    "\n"
    "Door switches (/ or -, a letter and a value, any case; paths keep their case):\n"
    "  /T<type>      drop-file type (kept; the game's INFO.<node> is always read)\n"
    "  /N<node>      node number 0 to 255 (default 1); node 0 is a local run\n"
    "  /P<dir>       the game's directory: INFO.<node>, PLAYER.DAT, LOGNOW.TXT\n"
    "  /M<minutes>   most minutes a visit may take, 1 to 1440 (default 120)\n"
    "  /I<seconds>   inactivity limit in seconds (default 180)\n"
    "  /STDIO        the caller is on standard input/output\n"
    "  /D<device>    the caller is on this serial device\n"
    "  /H<fd>        the caller is on this inherited TCP socket handle, with telnet\n"
    "  /RAW          no telnet handling on the socket\n"
    "  /UTF8         send the caller UTF-8 instead of the DOS code page\n"
    "\n"
    "  --help, -h, /?  show this text        --version  show the version\n"
    "\n"
    "The module keeps MANSION.DAT, GHOST.DAT, GLMR.DAT and the log GLMR.LOG in the\n"
    "directory of the program file.\n"
    "Exit status: 0 for every orderly ending; NNN after \"Runtime error NNN\" (a failed\n"
    "file operation: 2 file not found, 3 path not found, 5 access denied, 100 short\n"
    "read, 101 short write or disk full).\n"
    "See glmr(6); glmr-mansion(1) moves a mansion to and from its text form.\n";

}  // namespace

// The version is fixed at build time; the check above stops a build that does not define it.
const char* GlmrVersion() { return GLMR_VERSION; }

// Parameters are the outer loop, so their order on the line decides and not the table's:
// "--version -h" gives Version. Only whole words match; "--helpme" gives None.
InfoWord FindInfoWord(const std::vector<std::string>& params) {
  for (const std::string& param : params) {
    const std::string word = UpperStr(param);
    for (const InfoWordName& info : kInfoWords)
      if (word == info.Word) return info.Kind;
  }
  return InfoWord::None;
}

const std::string& GlmrUsageText() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::string text = kUsage;
  return text;
}

// Returns only when no information word was given; otherwise it ends the process. It prints
// through stdio because main calls it before DoorStartup.
void AnswerInfoWords(int argc, char** argv) {
  // Skips the program name; with an argc of 0 both ends are argv and the list is empty.
  const std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
  const InfoWord word = FindInfoWord(params);
  if (word == InfoWord::None) return;
  if (word == InfoWord::Help) std::fputs(kUsage, stdout);
  else std::printf("glmr %s\n", GlmrVersion());
  // Flushing here turns a failed write, such as to a full disk, into exit status 1; exit would
  // flush too, but without reporting the failure.
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}
