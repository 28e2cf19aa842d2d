/*
 * Draws rooms, ghost encounters and single lines through the door kit's renderer while keeping a
 * copy of the markup it reads, and puts gift and ghost odds into words. StartScreens comes first,
 * since it installs the text hook that does the gathering. Each Render function then empties the
 * shared text, writes its screen and takes what the hook collected, so screens are made one at a
 * time. GhostDrawsOf counts once per mansion what GhostWhere needs for every ghost.
 */
#include "tools/screens.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "adventure/handlers.h"
#include "data/records.h"
#include "door/door.h"
#include "host/colour_codes.h"

const char* const SampleCallerName = "Sysop";

namespace {

// What the renderer read since the last screen began: the colour hook's output.
std::string& Gathered() {
  static std::string text;
  return text;
}

// The kit's colour hook for whole texts, keeping a copy of what it gives the renderer.
void TranslateAndGather(std::string_view text, std::string& out) {
  // The output may already hold earlier text, so only what this call appends is gathered; copying
  // from the start would repeat it.
  const size_t before = out.size();
  TranslateColourText(text, out);
  Gathered().append(out, before, std::string::npos);
}

std::string TakeGathered() {
  DoorFlush();
  std::string text;
  // The swap hands the text over without copying it and leaves the shared one empty.
  text.swap(Gathered());
  return text;
}

// Counts the named records among first..last.
template <typename Records>
int NamedAmong(const Records& records, int first, int last) {
  int count = 0;
  // Goes by record number, not position, so gaps in the numbering count for nothing; the whole
  // condition adds 1 or 0.
  for (const auto& [n, record] : records) count += n >= first && n <= last && !record.Name.empty();
  return count;
}

}  // namespace

void StartScreens(bool toScreen) {
  if (!toScreen) {
    // The kit asks once whether it has a local terminal: shown standard input
    // that is none, it keeps the screens to itself for the rest of the run.
    const int saved = dup(STDIN_FILENO);
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Both descriptors are needed before the swap: without the saved copy, standard input could
    // not be put back afterwards.
    if (saved >= 0 && none >= 0) {
      dup2(none, STDIN_FILENO);
      (void)DoorHasLocalKeyboard();
      dup2(saved, STDIN_FILENO);
    }
    if (none >= 0) close(none);
    if (saved >= 0) close(saved);
  }
  // As the drop file sets up a local visit in colour.
  DoorSetLocal(true);
  GraphicsMode = 1;
  DoorCharHook = TranslateColourChar;
  // Only the whole-text hook gathers; single characters are translated without being kept.
  DoorTextHook = {TranslateColourChar, TranslateAndGather};
  DoorSetUserName(SampleCallerName);
}

std::string RenderRoomScreen(const RoomRecord& room) {
  Gathered().clear();
  // The renderer's buffer owns a copy, so the caller's record stays untouched.
  RoomBuffer = std::make_unique<RoomRecord>(room);
  DoorWrite("`0");
  ShowRoom();
  DoorWrite(RoomPrompt(DoorUserName(), BuildExitList(room)));
  return TakeGathered();
}

std::string RenderGhostScreen(const GhostRecord& ghost) {
  Gathered().clear();
  // Set before EncounterTitle, which is handed no ghost of its own.
  TargetGhost = ghost;
  DoorWrite("`0");
  ShowTitle(EncounterTitle());
  DoorWriteLn("");
  return TakeGathered();
}

std::string RenderLine(const std::string& markup) {
  Gathered().clear();
  DoorWriteLn(markup);
  return TakeGathered();
}

void EndScreens() {
  DoorFlush();
  if (!DoorHasLocalKeyboard()) return;
  // Written straight to the terminal, so it never joins the gathered markup. The size less one
  // drops the closing NUL, leaving 6 bytes.
  static const char kEnd[] = "\x1b[0m\r\n";
  (void)!write(STDOUT_FILENO, kEnd, sizeof kEnd - 1);
}

std::string PlainScreen(const std::string& markup) {
  std::string lines;
  for (char ch : markup)
    if (ch != '\r') lines += ch;
  return MarkupToTerminalText(lines, false);
}

std::string GiftWords(const GhostRecord& ghost) {
  const std::string times = std::to_string(ghost.Times);
  const std::string fatal = "HitPoints := 0, GiftValue14 := 0, GiftFlag18 := 5";
  const std::string loseLevel = "LoseLevel (Level - 1 down to 1, Experience := the new level's)";
  std::string words;
  // Gift 4 with times 3 reads "gift 4, times 3: GiftValue4 (32-bit) += 3". Kinds that set a fixed
  // value leave times out of their own words, though the prefix still shows it.
  switch (ghost.Gift) {
    case 0: words = "nothing"; break;
    case 1: case 2: case 3: case 5: case 6: case 7: case 12:
      words = "GiftValue" + std::to_string(ghost.Gift) + " += " + times;
      break;
    case 4: case 14:
      words = "GiftValue" + std::to_string(ghost.Gift) + " (32-bit) += " + times;
      break;
    case 8: words = "the drop file's Fairy flag := true"; break;
    case 9: words = "GiftFlag9 := 1"; break;
    case 10: words = loseLevel; break;
    case 11: words = "GiftFlag11 := 5"; break;
    case 13: words = "GiftFlag13 := 0"; break;
    case 15: words = "MaxHitPoints += " + times; break;
    case 16: words = "HitPoints += " + times; break;
    case 17: words = "GiftFlag17 := 5"; break;
    case 18: words = fatal; break;
    case 19: words = loseLevel + ", then " + fatal; break;
    default: words = "nothing (kinds 20 and above do nothing)"; break;
  }
  return "gift " + std::to_string(ghost.Gift) + ", times " + times + ": " + words;
}

GhostDraws GhostDrawsOf(const MansionData& data) {
  GhostDraws draws;
  draws.Ghosts = NamedAmong(data.Ghosts, 1, kLastDrawnGhost);
  draws.Rooms = NamedAmong(data.Rooms, 1, kLastDrawnRoom);
  for (const int r : UnreachableRooms(data))
    if (r <= kLastDrawnRoom) draws.Lost.push_back(r);
  return draws;
}

std::string GhostWhere(const MansionData& data, const GhostDraws& draws, int n) {
  const std::string ghosts = "ghosts 1 to " + std::to_string(kLastDrawnGhost);
  const std::string rooms = "rooms 1 to " + std::to_string(kLastDrawnRoom);
  auto ghost = data.Ghosts.find(n);
  // Tested before the range, so a nameless ghost gets this reason whatever its number.
  if (ghost == data.Ghosts.end() || ghost->second.Name.empty()) return "never met: the record has no name";
  if (n > kLastDrawnGhost) return "never met: a visit draws its ghost among " + ghosts;
  if (draws.Rooms == 0) return "never met: no named room among " + rooms + " for it to wait in";
  // With draws taken from the same data, a ghost from 1 up that gets here is itself counted, so
  // the odds are never 1 in 0.
  std::string where = "met in 1 visit in " + std::to_string(draws.Ghosts) + ", waiting in one of the " +
                      std::to_string(draws.Rooms) + " named " + rooms + ", drawn at random";
  std::string lost;
  // Rooms 4 and 9 become "4, 9": the separator goes before each number but the first.
  for (const int r : draws.Lost) lost += (lost.empty() ? "" : ", ") + std::to_string(r);
  if (!lost.empty()) where += "; not found when drawn for room " + lost + " (no walk from room 1 leads there)";
  return where;
}
