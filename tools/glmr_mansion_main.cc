// glmr-mansion: the sysop's tool beside the module. It moves a mansion between
// its data files and the text form, draws its plan, shows its rooms and ghosts as
// callers see them, and shows what a visit did to a player.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/usage.h"
#include "data/mansion_map.h"
#include "data/mansion_text.h"
#include "door/door.h"
#include "host/news.h"
#include "host/player_record.h"
#include "tools/atlas.h"
#include "tools/graphviz.h"
#include "tools/screens.h"

namespace {

// Help prints this on standard output, main on standard error when no command is given. A new
// command needs its lines here as well as its entry in kCommands, and the last line must agree
// with the three status constants below.
const char kUsage[] =
    "Usage: glmr-mansion COMMAND ARGUMENTS\n"
    "\n"
    "Moves the mansion of the module between its data files and a text form that\n"
    "any editor can change, shows it as callers will see it, and shows the player\n"
    "fields that a visit reads or changes.\n"
    "\n"
    "  export DIR [FILE]          write MANSION.DAT and GHOST.DAT of DIR as text to\n"
    "                             FILE (replaced) or to standard output\n"
    "  import FILE DIR            check every value of the text FILE, then write\n"
    "                             DIR/MANSION.DAT and DIR/GHOST.DAT from it; on the\n"
    "                             first bad value nothing is written\n"
    "  check FILE                 check FILE as import does, writing nothing\n"
    "  map DIR [--svg FILE]       the rooms of DIR/MANSION.DAT as a floor plan, one\n"
    "                             frame a floor, in Graphviz's DOT (for neato -n2) on\n"
    "                             standard output; with --svg, drawn as SVG into FILE\n"
    "                             by Graphviz; rooms no walk from room 1 reaches are\n"
    "                             dashed\n"
    "  show DIR ROOM [--name NAME]\n"
    "                             the screen of room ROOM of DIR as a caller who walks\n"
    "                             in sees it, the exit prompt with NAME (or Sysop): in\n"
    "                             colour on a terminal, else plain text\n"
    "  ghost DIR N                the encounter screen of ghost N of DIR, what its gift\n"
    "                             does and where it may appear (shown as show does)\n"
    "  atlas DIR FILE.html        one self-contained HTML page of the mansion: the\n"
    "                             plan (drawn by Graphviz), every named room's screen,\n"
    "                             the ghosts and the rooms no walk reaches\n"
    "  player FILE N [--since OLD]\n"
    "                             show record N (from 0) of the host's PLAYER.DAT\n"
    "                             FILE; with --since, only what changed since OLD,\n"
    "                             a copy of the file taken before the visit\n"
    "  news FILE                  show the game's news FILE (LOGNOW.TXT) as the game\n"
    "                             shows it: in colour on a terminal, else plain text\n"
    "  sample-player FILE [--force]\n"
    "                             write a PLAYER.DAT with one sample player as\n"
    "                             record 0 (--force replaces an existing file)\n"
    "  help, --help, -h           show this text\n"
    "  --version                  show the version\n"
    "\n"
    "To install the starter mansion, stop the module on every node and run\n"
    "  glmr-mansion import mansion/starter.txt /path/to/the/module\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or was refused, 2 wrong usage.\n";

// The commands return these and main hands them on as the exit status.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Gives back the status so that a command can report and leave in one return. SplitOption uses it
// for the message alone and tells its caller by false.
int Usage(const std::string& message) {
  std::fprintf(stderr, "glmr-mansion: %s\nTry 'glmr-mansion help'.\n", message.c_str());
  return kUsageError;
}

// LoadText and LoadFiles call this for its message and drop the status, because their callers
// return kFailed themselves.
int Failure(const std::string& message) {
  std::fprintf(stderr, "glmr-mansion: %s\n", message.c_str());
  return kFailed;
}

// An empty directory gives the bare name, since a slash put in front would point at the root. Both
// "a" and "a/" give "a/NAME".
std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The whole of a file; on failure the reason, naming the file.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& reason) {
  // The resolved path is the one opened, while the messages keep the path as the user typed it.
  const std::string resolved = ResolveExisting(path);
  struct stat st {};
  // Opening a directory for reading can succeed and fail only at the first read, which would give
  // the vaguer "read failed". When stat itself fails nothing is reported here: the open below
  // fails in its turn and supplies the reason.
  if (stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    reason = path + ": is a directory";
    return false;
  }
  // The system's reason is given only for a file that did not open; a read that broke off gets
  // fixed words after the switch.
  switch (ReadWholeFileSteps(resolved, bytes)) {
    case WholeFileRead::Done:
      return true;
    case WholeFileRead::NotOpened:
      reason = path + ": " + std::strerror(errno);
      return false;
    case WholeFileRead::Failed:
      break;
  }
  reason = path + ": read failed";
  return false;
}

// stat follows symbolic links, so a link to a directory counts as one. A missing path, a plain
// file and a failed stat all give false.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Warnings do not stop a command or change its exit status. They go to standard error, apart from
// the result on standard output.
void PrintWarnings(const MansionData& data) {
  for (const std::string& warning : MansionWarnings(data))
    std::fprintf(stderr, "glmr-mansion: warning: %s\n", warning.c_str());
}

// An entry with an empty name is an unused slot, so this can be well below RoomSlots, which the
// messages of import and check give beside it.
size_t CountNamedRooms(const MansionData& data) {
  size_t n = 0;
  for (const auto& entry : data.Rooms) n += !entry.second.Name.empty();
  return n;
}

size_t CountNamedGhosts(const MansionData& data) {
  size_t n = 0;
  for (const auto& entry : data.Ghosts) n += !entry.second.Name.empty();
  return n;
}

// Reads and checks a text form; prints the reason and gives false when refused.
bool LoadText(const std::string& file, MansionData& data) {
  // Import and Check both come through here, so they refuse the same texts with the same message.
  // The whole text is parsed before true is given; callers use data only after that.
  std::string text, reason;
  if (!ReadWhole(file, text, reason)) {
    Failure(reason);
    return false;
  }
  MansionTextError error;
  if (!ParseMansionText(text, data, error)) {
    std::fprintf(stderr, "glmr-mansion: %s:%d: %s\nNothing was written.\n", file.c_str(), error.Line,
                 error.Message.c_str());
    return false;
  }
  return true;
}

// Reads MANSION.DAT and (unless only the rooms are wanted) GHOST.DAT of a directory;
// prints the reason and gives false when it cannot.
bool LoadFiles(const std::string& dir, MansionData& data, bool roomsOnly = false) {
  // Asked first so that a mistyped directory is named itself, rather than through a data file that
  // could not be found in it.
  if (!IsDirectory(dir)) {
    Failure(dir + ": no such directory");
    return false;
  }
  std::string rooms, ghosts, reason;
  // With roomsOnly the ghost file is not touched and ghosts stays empty, so map and show work in a
  // directory without one.
  if (!ReadWhole(Join(dir, RoomFileName), rooms, reason) ||
      (!roomsOnly && !ReadWhole(Join(dir, GhostFileName), ghosts, reason))) {
    Failure(reason);
    return false;
  }
  data = DecodeMansionFiles(rooms, ghosts);
  // Whole records are counted, an incomplete one at the end is not. Numbers start at 0, so exactly
  // MaxSlots records end at MaxSlots - 1 and pass without the warning; one more brings it. The
  // load succeeds either way.
  if (rooms.size() / RoomRecordSize > size_t(MaxSlots) || ghosts.size() / GhostRecordSize > size_t(MaxSlots))
    std::fprintf(stderr, "glmr-mansion: warning: records past number %d cannot be reached and are left out\n",
                 MaxSlots - 1);
  return true;
}

// Writes bytes to standard output: done, or the failure that stopped it.
int PrintOut(const std::string& bytes) {
  // A short text stays in stdio's buffer, so an error such as a full disk may show only at the
  // flush. Without it the command could report success for output that was lost.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0)
    return kDone;
  return Failure(std::string("standard output: ") + std::strerror(errno));
}

int Export(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Usage("export takes DIR and an optional FILE");
  MansionData data;
  if (!LoadFiles(args[0], data)) return kFailed;
  std::string text = FormatMansionText(data);
  // Values the editor could never have stored (a negative exit, say) are written
  // as they are, but import would refuse them: say so now.
  MansionData check;
  MansionTextError error;
  // Only the verdict of this parse is wanted: check is thrown away and the export goes on with a
  // warning. The line number counts in the exported text, where the user will look for it.
  if (!ParseMansionText(text, check, error))
    std::fprintf(stderr, "glmr-mansion: warning: line %d: %s; import refuses this until it is changed\n",
                 error.Line, error.Message.c_str());
  // A single dash stands for standard output, as leaving FILE out does. The summary is printed
  // only when a file was written, and on standard error.
  if (args.size() == 1 || args[1] == "-") return PrintOut(text);
  WriteFileAtomic(args[1], text);
  std::fprintf(stderr, "Wrote %s: %zu rooms and %zu ghosts with a name.\n", args[1].c_str(), CountNamedRooms(data),
               CountNamedGhosts(data));
  return kDone;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("import takes FILE and DIR");
  const std::string& dir = args[1];
  if (!IsDirectory(dir)) return Failure(dir + ": no such directory; nothing was written");
  MansionData data;
  // Nothing is written before the whole text has been accepted, so a bad value in the last ghost
  // leaves both data files as they were.
  if (!LoadText(args[0], data)) return kFailed;
  PrintWarnings(data);
  const std::string roomPath = Join(dir, RoomFileName), ghostPath = Join(dir, GhostFileName);
  WriteFileAtomic(roomPath, EncodeRoomFile(data));
  WriteFileAtomic(ghostPath, EncodeGhostFile(data));
  // The slot counts are the larger of what the text asks for and the format's minimum. Check works
  // them out in the same way for its forecast, so the two have to stay alike.
  std::printf("Wrote %s (%d rooms, %zu named) and %s (%d ghosts, %zu named).\n", roomPath.c_str(),
              std::max(data.RoomSlots, MinRoomSlots), CountNamedRooms(data), ghostPath.c_str(),
              std::max(data.GhostSlots, MinGhostSlots), CountNamedGhosts(data));
  return kDone;
}

// Warnings alone still end in status 0; only a text that import would refuse gives 1.
int Check(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("check takes FILE");
  MansionData data;
  if (!LoadText(args[0], data)) return kFailed;
  PrintWarnings(data);
  std::printf("%s: %zu rooms and %zu ghosts with a name; import would write %d and %d record slots.\n",
              args[0].c_str(), CountNamedRooms(data), CountNamedGhosts(data), std::max(data.RoomSlots, MinRoomSlots),
              std::max(data.GhostSlots, MinGhostSlots));
  return kDone;
}

// Splits the arguments into the plain ones and the value given after option; false,
// with the usage message missing, when the option is last and has no value.
bool SplitOption(const std::vector<std::string>& args, const char* option, const char* missing,
                 std::vector<std::string>& plain, std::string& value) {
  // {"DIR", "--svg", "f.svg"} gives plain {"DIR"} and value "f.svg". Without the option value
  // keeps what the caller put in it, which is how Show gets its default name. If the option is
  // repeated, the last one counts.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) {
      // An unknown option lands here too and is caught by the caller's count: map DIR --other has
      // two plain arguments and ends as wrong usage.
      plain.push_back(args[i]);
    } else if (i + 1 == args.size()) {
      Usage(missing);
      return false;
    } else {
      // The next argument is taken as it is, even when it starts with a dash, and the increment
      // keeps it out of plain.
      value = args[++i];
    }
  }
  return true;
}

// The map drawn as SVG, or the failure's message (Graphviz missing or refusing);
// what names the command's use of it.
int DrawMap(const std::string& dot, std::string& svg, const std::string& what, const std::string& otherwise) {
  // Prints the message itself, so callers only compare the result with kDone. The last parameter
  // is a way out to offer when Graphviz is missing: Map can do without --svg, while Atlas passes
  // an empty text because its page needs the plan.
  std::string reason;
  switch (RenderSvg(dot, svg, reason)) {
    case DotResult::NotInstalled:
      return Failure(what + " with Graphviz's dot program, which is not installed (" + reason + ");"
                     " install Graphviz (Debian: apt-get install graphviz)" + otherwise);
    case DotResult::Failed:
      return Failure("Graphviz could not draw the map: " + reason + "; nothing was written");
    case DotResult::Drawn:
      break;
  }
  return kDone;
}

int Map(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  std::string svgFile;
  if (!SplitOption(args, "--svg", "--svg needs the FILE to write", plain, svgFile)) return kUsageError;
  if (plain.size() != 1) return Usage("map takes DIR and an optional --svg FILE");
  MansionData data;
  // The plan needs the rooms only, so GHOST.DAT may be missing.
  if (!LoadFiles(plain[0], data, true)) return kFailed;
  const std::string dot = MansionDot(data);
  if (svgFile.empty()) return PrintOut(dot);
  std::string svg;
  // The drawing is complete in memory before the file is touched, so a failure of Graphviz leaves
  // an earlier SVG in place.
  if (DrawMap(dot, svg, "--svg draws the map", ", or leave out --svg for the DOT text") != kDone) return kFailed;
  WriteFileAtomic(svgFile, svg);
  std::fprintf(stderr, "Wrote %s.\n", svgFile.c_str());
  return kDone;
}

// ROOM or N of show and ghost: a record number from 1.
bool ParseRoomNumber(const std::string& text, int limit, int& n) {
  // Only digits, and five at most, reach stoi, so it cannot throw: 99999 fits an int. A sign or a
  // space is refused, "007" is 7, and 0 fails the range test below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::stoi(text);
  return n >= 1 && n <= limit;
}

// Shows what was rendered: the terminal has had it from the renderer; elsewhere
// it goes to standard output as plain text.
int ShowScreens(const std::string& markup) {
  // Here the screen has already been drawn while the markup was being made, so the markup is not
  // needed and the renderer is only closed down.
  if (DoorHasLocalKeyboard()) {
    EndScreens();
    return kDone;
  }
  std::string text = PlainScreen(markup);
  if (!text.empty() && text.back() != '\n') text += '\n';  // the prompt's line ends here
  return PrintOut(text);
}

// Arguments are judged before any file is read, so wrong usage gives 2 even when the directory is
// bad as well; a well-formed number that the file does not hold gives 1.
int Show(const std::vector<std::string>& all) {
  std::vector<std::string> args;
  // Stays in force when --name is not given.
  std::string name = SampleCallerName;
  if (!SplitOption(all, "--name", "--name needs the NAME the prompt shows", args, name)) return kUsageError;
  if (args.size() != 2) return Usage("show takes DIR, a room number ROOM and an optional --name NAME");
  int n = 0;
  if (!ParseRoomNumber(args[1], MaxSlots - 1, n))
    return Usage("'" + args[1] + "' is no room number (1 to " + std::to_string(MaxSlots - 1) + ")");
  MansionData data;
  if (!LoadFiles(args[0], data, true)) return kFailed;
  // RoomSlots counts slot 0 too: with 51 slots the rooms are 1 to 50, and 51 is refused.
  if (n >= data.RoomSlots) return Failure(Join(args[0], RoomFileName) + ": no room " + std::to_string(n) +
                                          " (the file holds rooms 1 to " + std::to_string(data.RoomSlots - 1) + ")");
  // The renderer starts after the last check, so refusals are printed before it is in use. The
  // name has to be set between the start and the rendering, because the room's prompt shows it.
  StartScreens(true);
  DoorSetUserName(name);
  // If the map has no entry for a slot within the file, the brackets add an empty room, which is
  // then shown as such.
  return ShowScreens(RenderRoomScreen(data.Rooms[n]));
}

int Ghost(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("ghost takes DIR and a ghost number N");
  int n = 0;
  if (!ParseRoomNumber(args[1], MaxSlots - 1, n))
    return Usage("'" + args[1] + "' is no ghost number (1 to " + std::to_string(MaxSlots - 1) + ")");
  MansionData data;
  // Both files are needed: where a ghost may appear is worked out from the whole mansion.
  if (!LoadFiles(args[0], data)) return kFailed;
  if (n >= data.GhostSlots) return Failure(Join(args[0], GhostFileName) + ": no ghost " + std::to_string(n) +
                                           " (the file holds ghosts 1 to " + std::to_string(data.GhostSlots - 1) + ")");
  const GhostRecord ghost = data.Ghosts[n];
  StartScreens(true);
  std::string markup = RenderGhostScreen(ghost);
  // On a terminal these lines appear as they are rendered, so they must follow the ghost's screen
  // in this order; markup gathers the same text for output that is not a terminal.
  markup += RenderLine("  `7" + GiftWords(ghost));
  markup += RenderLine("  `7" + GhostWhere(data, GhostDrawsOf(data), n));
  return ShowScreens(markup);
}

int Atlas(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("atlas takes DIR and the FILE.html to write");
  MansionData data;
  if (!LoadFiles(args[0], data)) return kFailed;
  std::string svg;
  // The plan comes first because the page cannot be made without it: when Graphviz fails, no
  // screen is rendered and FILE.html is left alone.
  if (DrawMap(MansionDot(data, true), svg, "atlas draws the plan", "") != kDone) return kFailed;
  // Must precede AtlasPage, which renders each named room's screen through the renderer.
  StartScreens(false);
  WriteFileAtomic(args[1], AtlasPage(data, svg));
  std::fprintf(stderr, "Wrote %s: %zu rooms and %zu ghosts with a name.\n", args[1].c_str(), CountNamedRooms(data),
               CountNamedGhosts(data));
  return kDone;
}

// The fields of a player record that a visit reads or changes, in record order.
enum class Width { Int8, Byte, Int16, Word, Int32, Text };

// Offset is the field's first byte in the record; Kind decides how many bytes belong to it and
// whether they are read as signed.
struct PlayerFieldView {
  const char* Name;
  size_t Offset;
  Width Kind;
};

// The order here is the order of printing, and names of up to 15 characters keep the column
// straight. An entry must lie inside the record with at least two bytes from its offset, because
// FieldValue reads a pair for each kind. With --since a field added here is reported by name, and
// its bytes leave the count of other bytes.
const PlayerFieldView kPlayerFields[] = {
    {"HitPoints", OffHitPoints, Width::Int16},
    {"MaxHitPoints", OffMaxHitPoints, Width::Int16},
    {"WeaponName", OffWeaponName, Width::Text},
    {"GiftValue7", OffGiftValue7, Width::Int16},
    {"GiftValue12", OffGiftValue12, Width::Int16},
    {"GiftValue14", OffGiftValue14, Width::Int32},
    {"GiftValue4", OffGiftValue4, Width::Int32},
    {"GiftValue2", OffGiftValue2, Width::Int16},
    {"GiftValue1", OffGiftValue1, Width::Int16},
    {"GiftValue3", OffGiftValue3, Width::Int16},
    {"GiftFlag17", OffGiftFlag17, Width::Word},
    {"Level", OffLevel, Width::Int16},
    {"GiftFlag18", OffGiftFlag18, Width::Byte},
    {"GiftValue5", OffGiftValue5, Width::Int16},
    {"Experience", OffExperience, Width::Int32},
    {"GiftFlag11", OffGiftFlag11, Width::Byte},
    {"CharacterClass", OffCharacterClass, Width::Int8},
    {"GiftFlag9", OffGiftFlag9, Width::Word},
    {"GiftValue6", OffGiftValue6, Width::Int16},
    {"GiftFlag13", OffGiftFlag13, Width::Byte},
};

using PlayerBytes = std::vector<uint8_t>;

// The record is needed because a text's size depends on its length byte: "Short Sword" has 11
// characters and takes 12 bytes. A length that would run past the record is cut, which also keeps
// the loops in FieldValue and Player within the vector.
size_t FieldSize(const PlayerFieldView& field, const PlayerBytes& b) {
  switch (field.Kind) {
    case Width::Int8:
    case Width::Byte:
      return 1;
    case Width::Int16:
    case Width::Word:
      return 2;
    case Width::Int32:
      return 4;
    case Width::Text:
      // The length byte and as many characters as lie inside the record.
      return 1 + std::min<size_t>(b[field.Offset], PlayerRecordSize - field.Offset - 1);
  }
  return 0;
}

std::string FieldValue(const PlayerFieldView& field, const PlayerBytes& b) {
  const size_t o = field.Offset;
  // Numbers are stored low byte first: 0x2C 0x01 is 0x012C, 300.
  uint32_t word = uint32_t(b[o]) | uint32_t(b[o + 1]) << 8;
  switch (field.Kind) {
    case Width::Int8:
      // The cast makes 0xFF come out as -1, where Byte gives 255.
      return std::to_string(int8_t(b[o]));
    case Width::Byte:
      return std::to_string(b[o]);
    case Width::Int16:
      // Narrowing to 16 bits brings the sign back: 0xFFFF is shown as -1 here and as 65535 for
      // Word.
      return std::to_string(int16_t(uint16_t(word)));
    case Width::Word:
      return std::to_string(word);
    case Width::Int32:
      // The upper two bytes join the pair already in word; the sum is built unsigned and turned
      // signed only at the end.
      return std::to_string(int32_t(word | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24));
    case Width::Text: {
      // Control bytes are shown as \xNN, as in the mansion's text form.
      std::string shown = "\"";
      // Starts after the length byte and ends with the last character that FieldSize allows. Bytes
      // that are not control codes go from the code page to UTF-8.
      for (size_t i = o + 1; i < o + FieldSize(field, b); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(b[i]));
        if (b[i] < 0x20 || b[i] == 0x7F) shown += hex;
        else AppendUtf8(shown, Cp437ToUnicode(b[i]));
      }
      return shown + "\"";
    }
  }
  return "";
}

// Zero is allowed, unlike in ParseRoomNumber, because player records count from 0. Five digits
// keep stol from throwing, and the range test then refuses 70000.
bool ParseRecordNumber(const std::string& text, long& n) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::stol(text);
  return n <= 65535;
}

// Record n of a player file; on failure the reason, naming the file.
bool ReadPlayer(const std::string& path, long n, PlayerBytes& record, std::string& reason) {
  std::string bytes;
  if (!ReadWhole(path, bytes, reason)) return false;
  // An incomplete record at the end is not counted, so the slice taken below lies wholly inside
  // bytes. ParseRecordNumber lets no sign through, which makes the cast of n harmless.
  size_t count = bytes.size() / PlayerRecordSize;
  if (size_t(n) >= count) {
    reason = path + ": no record " + std::to_string(n) + " (the file holds " + std::to_string(count) +
             (count == 1 ? " record)" : " records)");
    return false;
  }
  // Record n covers the bytes from n times the record size up to, but not including, n + 1 times
  // it: record 0 is the start of the file.
  record.assign(bytes.begin() + long(size_t(n) * PlayerRecordSize),
                bytes.begin() + long(size_t(n + 1) * PlayerRecordSize));
  return true;
}

int Player(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  std::string since;
  if (!SplitOption(args, "--since", "--since needs the earlier copy of the file", plain, since)) return kUsageError;
  if (plain.size() != 2) return Usage("player takes FILE and a record number N");
  long n = 0;
  if (!ParseRecordNumber(plain[1], n)) return Usage("'" + plain[1] + "' is no record number (0 to 65535)");
  PlayerBytes now, before;
  std::string reason;
  if (!ReadPlayer(plain[0], n, now, reason)) return Failure(reason);
  // Without --since each field of the table is listed, changed or not.
  if (since.empty()) {
    std::printf("%s, record %ld:\n", plain[0].c_str(), n);
    for (const PlayerFieldView& field : kPlayerFields)
      std::printf("  %-15s %s\n", field.Name, FieldValue(field, now).c_str());
    return kDone;
  }
  // The older copy must hold record n as well; a player added since then cannot be compared and
  // ends as a failure.
  if (!ReadPlayer(since, n, before, reason)) return Failure(reason);
  std::printf("%s, record %ld, changes since %s:\n", plain[0].c_str(), n, since.c_str());
  // Marks the bytes that belong to a listed field in either copy, so that the rest can be counted
  // as other bytes.
  std::vector<bool> covered(PlayerRecordSize, false);
  int changed = 0;
  for (const PlayerFieldView& field : kPlayerFields) {
    // A text can differ in length between the copies. When a weapon's name shrinks from 11
    // characters to 5, the larger size of 12 bytes is covered, and the leftovers of the old name
    // are not counted a second time.
    size_t size = std::max(FieldSize(field, now), FieldSize(field, before));
    for (size_t i = field.Offset; i < field.Offset + size; ++i) covered[i] = true;
    std::string was = FieldValue(field, before), is = FieldValue(field, now);
    // The shown values are compared, not the raw bytes. What lies behind the end of a text in both
    // copies is not covered, and a change there counts among the others below.
    if (was == is) continue;
    std::printf("  %-15s %s -> %s\n", field.Name, was.c_str(), is.c_str());
    ++changed;
  }
  int others = 0;
  for (size_t i = 0; i < PlayerRecordSize; ++i) others += !covered[i] && now[i] != before[i];
  // Can be followed by the count of other bytes: a visit may leave all listed fields alone and
  // still alter the record.
  if (changed == 0) std::printf("  no field changed\n");
  if (others > 0) std::printf("  and %d other byte%s of the record\n", others, others == 1 ? "" : "s");
  return kDone;
}

int News(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("news takes FILE");
  std::string bytes, reason;
  if (!ReadWhole(args[0], bytes, reason)) return Failure(reason);
  // Colour depends on where the output goes: piped or sent to a file, the news comes out plain.
  return PrintOut(RenderNews(bytes, isatty(STDOUT_FILENO) == 1));
}

int SamplePlayer(const std::vector<std::string>& args) {
  bool force = false;
  std::vector<std::string> plain;
  // --force may stand before or after FILE; whatever else is given counts as a plain argument.
  for (const std::string& arg : args) {
    if (arg == "--force") force = true;
    else plain.push_back(arg);
  }
  if (plain.size() != 1) return Usage("sample-player takes FILE");
  const std::string& path = plain[0];
  struct stat st {};
  // Without --force anything found at the path stops the command, a directory included.
  if (!force && stat(ResolveExisting(path).c_str(), &st) == 0)
    return Failure(path + " exists; add --force to replace it (a host's player file holds every player)");
  PlayerRecord record;
  record.SetInt16(OffHitPoints, 40);
  record.SetInt16(OffMaxHitPoints, 40);
  record.SetInt16(OffLevel, 3);
  record.SetByte(OffCharacterClass, 1);
  record.SetInt32(OffExperience, 1000);
  const std::string weapon = "Short Sword";
  // A text field is a length byte followed by the characters, with no terminator, which is how
  // FieldSize and FieldValue read it back.
  record.SetByte(OffWeaponName, uint8_t(weapon.size()));
  std::memcpy(&record.Bytes[OffWeaponName + 1], weapon.data(), weapon.size());
  // The file holds this one record and nothing else, so an existing file with many players shrinks
  // to one under --force.
  WriteFileAtomic(path, std::string(record.Bytes.begin(), record.Bytes.end()));
  std::printf("Wrote %s with one sample player as record 0.\n", path.c_str());
  return kDone;
}

// Takes the arguments only to fit Command::Run and ignores them, so help with further words still
// works.
int Help(const std::vector<std::string>&) {
  std::fputs(kUsage, stdout);
  return kDone;
}

int Version(const std::vector<std::string>&) {
  std::printf("glmr-mansion %s\n", GlmrVersion());
  return kDone;
}

// Run gets the arguments after the command's name and returns the exit status.
struct Command {
  const char* Name;
  int (*Run)(const std::vector<std::string>& args);
};

// Names are compared whole, without abbreviations. The spellings of help share one function.
const Command kCommands[] = {
    {"export", Export},
    {"import", Import},
    {"check", Check},
    {"map", Map},
    {"show", Show},
    {"ghost", Ghost},
    {"atlas", Atlas},
    {"player", Player},
    {"news", News},
    {"sample-player", SamplePlayer},
    {"help", Help},
    {"--help", Help},
    {"-h", Help},
    {"--version", Version},
};

}  // namespace

int main(int argc, char** argv) {
  DoorInstallKit();
  // This test must stay ahead of the vector below, whose range starts at argv + 2. A missing
  // command is wrong usage, so the text goes to standard error with status 2, while help prints it
  // on standard output with 0.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  const std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& command : kCommands)
    if (name == command.Name) return command.Run(args);
  return Usage("unknown command '" + name + "'");
}
