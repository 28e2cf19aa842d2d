// Every road through the mansion as a scripted visit on the real binary, with what
// each road leaves in the player's record, the drop file and the news.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "data/mansion_text.h"
#include "tests/adventure_visit.h"

using namespace adventure_e2e;

namespace {

// The gate, the challenge and turning back: no fight, no news, the day used up.
struct TurnBackCase {
  // Ends up in the full test name, for example Roads/TurnBack.LeavesWithNothingChanged/GateR, so
  // it must be unique among the cases and hold only letters, digits and underscores.
  const char* Name;
  // Typed at the gate's own prompt. R in either case and Enter go home, because R is the choice
  // shown in brackets; E goes on to the challenge.
  const char* GateKey;
  const char* ChallengeKey;  // null: the gate already sends the player home
};

// Names the case in test listings.
void PrintTo(const TurnBackCase& c, std::ostream* os) { *os << c.Name; }

class TurnBack : public ::testing::TestWithParam<TurnBackCase> {};

// Types one or two keys, waits for the program to end and only then compares the files. For
// ChallengeR the keys are E at the gate and R at the challenge; for GateR the second step is
// skipped because ChallengeKey is null.
TEST_P(TurnBack, LeavesWithNothingChanged) {
  const TurnBackCase& c = GetParam();
  Visit v(Link::Local, {}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.KeyAt("Enter your choice, Joe: [R]", c.GateKey));
  if (c.ChallengeKey) {
    ASSERT_TRUE(v.KeyAt("Enter your choice, Joe: [F]", c.ChallengeKey));
  }
  EXPECT_EQ(v.Exit(), 0) << v.S().ScreenDump();
  // This label stands on the round screen. It is looked for on the screen as it is at exit, not in
  // all that was sent.
  EXPECT_FALSE(v.S().Screen().Contains("Skeleton HPs :"));
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({});
  v.ExpectVisitRecorded();
}

// GateEnter sends a carriage return, which must choose the bracketed R just as the typed letter
// does.
INSTANTIATE_TEST_SUITE_P(Roads, TurnBack,
                         ::testing::Values(TurnBackCase{"GateR", "R", nullptr},
                                           TurnBackCase{"GateLowerR", "r", nullptr},
                                           TurnBackCase{"GateEnter", "\r", nullptr},
                                           TurnBackCase{"ChallengeR", "E", "R"},
                                           TurnBackCase{"ChallengeLowerR", "e", "r"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Compares the whole gate screen row by row, then the cursor and a few colours, before any key is
// pressed.
TEST(AdventureRoads, SetUpAndGateScreens) {
  Visit v(Link::Local, {}, WalkMansion(), OneGhost());
  v.Start();
  // The prompt is the last text of the screen, so once it is there the rows above it are complete
  // and can be compared.
  ASSERT_TRUE(v.S().WaitFor("Enter your choice, Joe: [R]")) << v.S().ScreenDump();
  const VtermScreen& s = v.S().Screen();
  // Must match the program's text letter for letter, odd spacing included. The two spaces in "Main
  // Gate" tell this screen from the challenge, whose title has one, and tests further down search
  // for that difference.
  const std::vector<std::string> gate = {
      "",
      " Gloomry  Mansion - Main  Gate",
      "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
      "",
      "     You are in front of a closed gate, that leads to a gloomry mansion.",
      "     There is a warning sign that reads :",
      "",
      "               WARNING! Beware all ye who enter! Strange",
      "               and mysterious things abound beyond here.",
      "               Enter at your own risk! You could lose a",
      "               level, as well as gain one. This and other",
      "               horrors could happen to you.",
      "               Remember, you have been WARNED!",
      "",
      "   You are stopped at the gate by a Skeleton. He smiles and laughs!",
      "   \"You must fight me to prove your worthiness to enter here!, \"the",
      "   skeleton speaks, \"If you win, you enter, fully healed. If you loose,",
      "    you are sent back to town barely alive. If you run away during battle,",
      "    your hit point loss is permanent\"",
      "",
      "                       Enter the gate or Run away!",
      "                          Enter your choice, Joe: [R]",
  };
  // Screen rows count from 1 and the vector from 0, hence the + 1. Trailing blanks are left out of
  // the expected rows, and an empty string stands for a blank row.
  for (size_t i = 0; i < gate.size(); ++i) EXPECT_EQ(s.Row(int(i) + 1), gate[i]) << "row " << i + 1;
  EXPECT_EQ(s.CursorRow(), 22);
  // The prompt is 26 blanks and 27 characters long, so the cursor waits in column 26 + 27 + 1 =
  // 54.
  EXPECT_EQ(s.CursorColumn(), 54);
  // The warning is red, the speech white, the gate's keys red on their green words.
  EXPECT_EQ(s.Cell(8, 16).Foreground, 4);
  // Colours are the sixteen DOS numbers: 15 is white, 4 red and 2 green.
  EXPECT_EQ(s.Cell(15, 4).Foreground, 15);
  // Column 24 holds the E of "Enter the gate" and column 25 the n after it, so the colour must
  // change within the word.
  EXPECT_EQ(s.Cell(21, 24).Foreground, 4);
  EXPECT_EQ(s.Cell(21, 25).Foreground, 2);
  // The set-up title was shown before the gate.
  EXPECT_NE(v.S().Bytes().find("Setting up the Mansion now!"), std::string::npos);
  v.S().Type("R");
  EXPECT_EQ(v.Exit(), 0);
}

// Fights two rounds, reads the player's remaining points off the screen and runs away. The blows
// are rolled by the program, so the number shown is what the record is later held to.
TEST(AdventureRoads, FightToRunningAwayKeepsTheLoss) {
  // The first two numbers are the hit points of the player and of the skeleton. With 1000 each and
  // blows of at most 10, two rounds cannot end the fight for either side.
  Visit v(Link::Local, {1000, 1000, 1, 1}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.EnterTheFight("x"));  // any key but R fights
  for (int round = 0; round < 2; ++round) {
    // The mark has to be taken before the key is sent. "<PAUSE>" and the prompt come back every
    // round, so a wait without a mark could be met by the previous round's text, and a mark taken
    // after the key could already lie past the answer.
    size_t mark = v.Mark();
    ASSERT_TRUE(v.S().Type(round == 0 ? "\r" : "a"));  // Enter is A
    ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
    mark = v.Mark();
    ASSERT_TRUE(v.S().Type(" "));
    ASSERT_TRUE(v.WaitAfter(mark, "Enter your choice, Joe")) << v.S().ScreenDump();
  }
  // The label is 13 characters long, so the number starts at index 13. The prefix is asserted
  // first because std::stoi throws when the row holds something else.
  const std::string shown = v.S().Screen().Row(5);
  ASSERT_EQ(shown.rfind("  Your HPs  :", 0), 0u) << shown;
  const int hitPoints = std::stoi(shown.substr(13));
  EXPECT_GE(hitPoints, 994);  // two rounds, at most 3 a blow
  // Both rolls may go the player's way, so no loss at all is a valid result too.
  EXPECT_LE(hitPoints, 1000);
  ASSERT_TRUE(v.KeyAt("Enter your choice, Joe: [A]", "R"));
  ASSERT_TRUE(v.S().WaitFor("You ran away like a scared chicken!")) << v.S().ScreenDump();
  EXPECT_TRUE(v.S().Screen().Contains("  Everyone is going to hear about this one!"));
  v.S().Type(" ");
  EXPECT_EQ(v.Exit(), 0);
  // The loss stays after running away: the record must hold the number last shown, not the 1000
  // the visit began with.
  v.ExpectRecord({{kHitPoints, hitPoints}});
  v.ExpectDropFile();
  v.ExpectNews({kRunNews});
}

// Checks the challenge and the first round row by row, then plays one round and checks that its
// texts and the new hit points tell the same story.
TEST(AdventureRoads, ChallengeAndRoundScreens) {
  Visit v(Link::Local, {1000, 1000, 1, 1}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.KeyAt("Enter your choice, Joe: [R]", "E"));
  ASSERT_TRUE(v.S().WaitFor("Enter your choice, Joe: [F]")) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    const std::vector<std::string> challenge = {
        "",
        " Gloomry  Mansion - Main Gate",
        "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
        "",
        "   You are stopped at the gate by a Skeleton. He smiles and laughs!",
        "",
        "   \"You must fight me to prove your worthiness to enter here!, \"the",
        "   skeleton speaks, \"If you win, you enter, fully healed. If you loose,",
        "    you are sent back to town barely alive. If you run away during battle,",
        "    your hit point loss is permanent\"",
        "",
        "                        Fight or Run away scared!",
        "                          Enter your choice, Joe: [F]",
    };
    for (size_t i = 0; i < challenge.size(); ++i)
      EXPECT_EQ(s.Row(int(i) + 1), challenge[i]) << "row " << i + 1;
    // The challenge is 13 rows long and its prompt starts in the same column as the gate's, so the
    // cursor column is 54 again.
    EXPECT_EQ(s.CursorRow(), 13);
    EXPECT_EQ(s.CursorColumn(), 54);
  }
  ASSERT_TRUE(v.S().Type("F"));
  ASSERT_TRUE(v.S().WaitFor("Enter your choice, Joe: [A]")) << v.S().ScreenDump();
  const std::vector<std::string> round = {
      "",
      " Gloomry  Mansion - Main Gate",
      "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
      "",
      "  Your HPs  :1000",
      "  Skeleton HPs :1000",
      "  Attack or Run away scared!",
      "  Enter your choice, Joe: [A]",
  };
  // Both sides must show their full 1000 before the first blow.
  for (size_t i = 0; i < round.size(); ++i)
    EXPECT_EQ(v.S().Screen().Row(int(i) + 1), round[i]) << "row " << i + 1;
  size_t mark = v.Mark();
  ASSERT_TRUE(v.S().Type("A"));
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
  // The round's one roll lands exactly one blow: the player's or the skeleton's.
  const std::string swing = v.S().Screen().Row(9);
  // The prompt of the round is in row 8, so the player's swing lands in row 9 and the skeleton's
  // answer in row 10.
  const std::string answer = v.S().Screen().Row(10);
  // Decides which of the two outcomes the rest of the test expects, since the roll cannot be
  // foreseen.
  const bool hit = swing == "  You swing your Sword and hit!";
  // Pins the other wording exactly, so a swing row that is neither text fails here instead of
  // passing for a miss.
  if (!hit) {
    EXPECT_EQ(swing, "  You swing your Sword and miss!!");
  }
  // The answer is the reverse of the swing: a hit by the player goes with "misses you!", a miss
  // with "hits you!".
  EXPECT_EQ(answer, std::string("  Skeleton swings at you with it's bones, and ") +
                        (hit ? "misses you!" : "hits you!"));
  // A new mark is needed because the prompt from before the round has already been sent.
  mark = v.Mark();
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_TRUE(v.WaitAfter(mark, "Enter your choice, Joe")) << v.S().ScreenDump();
  const VtermScreen& s = v.S().Screen();
  ASSERT_EQ(s.Row(5).rfind("  Your HPs  :", 0), 0u) << s.Row(5);
  ASSERT_EQ(s.Row(6).rfind("  Skeleton HPs :", 0), 0u) << s.Row(6);
  const int player = std::stoi(s.Row(5).substr(13));
  // The skeleton's label is 16 characters long, three more than the player's.
  const int skeleton = std::stoi(s.Row(6).substr(16));
  // A blow takes 1 to the maximum: 10 for level 1 of class 1, a third of it for the skeleton.
  if (hit) {
    EXPECT_EQ(player, 1000);
    // A blow of 10 leaves 1000 - 10 = 990 and a blow of 1 leaves 999. The upper bound shows that a
    // hit takes at least one point.
    EXPECT_GE(skeleton, 990);
    EXPECT_LE(skeleton, 999);
  } else {
    // A third of 10 is cut to 3, so the lowest value is 1000 - 3 = 997; at least 1 is lost, hence
    // 999 at most.
    EXPECT_GE(player, 997);
    EXPECT_LE(player, 999);
    EXPECT_EQ(skeleton, 1000);
  }
  ASSERT_TRUE(v.S().Type("R"));
  ASSERT_TRUE(v.KeyAt("You ran away like a scared chicken!", " "));
  EXPECT_EQ(v.Exit(), 0);
  // One round was fought, so this is 1000 after a hit and 997 to 999 after a miss.
  v.ExpectRecord({{kHitPoints, player}});
  v.ExpectNews({kRunNews});
}

// A key that reaches the program as two codes must be used up whole by the challenge. Were its
// second code left waiting, the round's prompt would read it as R and the player would run away
// unasked.
TEST(AdventureRoads, CursorKeyAtTheChallengeFightsAndItsCodeDoesNotRunAway) {
  Visit v(Link::Local, {1000, 1000, 1, 1}, WalkMansion(), OneGhost());
  v.Start();
  // Insert comes as 0 and the scan code 82, the letter R.
  ASSERT_TRUE(v.EnterTheFight("\x1b[2~"));
  size_t mark = v.Mark();
  // Enter stands for A at the round's prompt, so a swing must follow if nothing was waiting ahead
  // of it.
  ASSERT_TRUE(v.S().Type("\r"));
  ASSERT_TRUE(v.WaitAfter(mark, "You swing your Sword")) << v.S().ScreenDump();
  // Searches everything sent since the start, because the running away to be ruled out would have
  // come before the swing.
  EXPECT_EQ(v.S().Bytes().find("You ran away"), std::string::npos);
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>"));
  mark = v.Mark();
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_TRUE(v.WaitAfter(mark, "Enter your choice, Joe"));
  const int hitPoints = std::stoi(v.S().Screen().Row(5).substr(13));
  ASSERT_TRUE(v.S().Type("R"));
  ASSERT_TRUE(v.KeyAt("You ran away like a scared chicken!", " "));
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({{kHitPoints, hitPoints}});
  v.ExpectNews({kRunNews});
}

// The player has 1 hit point and the skeleton 32767. A blow takes at least 1, so the first one to
// land on the player ends the fight, while the player's blows of at most 10 could not win it in
// under 3277 rounds.
TEST(AdventureRoads, FightToBeingBeatenLeavesOneHitPoint) {
  Visit v(Link::Local, {1, 32767, 1, 1}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.EnterTheFight("\r"));  // Enter fights too
  ASSERT_EQ(v.FightToTheEnd("\r"), "beaten");
  EXPECT_TRUE(v.S().Screen().Contains("  You are sent home very disappointed and bruised."));
  v.S().Type(" ");
  EXPECT_EQ(v.Exit(), 0);
  // A blow of 1 to 3 takes the player from 1 to somewhere between 0 and -2, yet the record must
  // hold 1.
  v.ExpectRecord({{kHitPoints, 1}});
  v.ExpectDropFile();
  v.ExpectNews({kBeatenNews});
}

// A skeleton whose record gives it no hit points falls in the first round whichever
// blow the roll gives: a miss too ends in victory, before the skeleton can strike a
// player who has 1 hit point. The roll is the program's own, so visits are repeated
// until a first swing has missed (one chance in two each time).
TEST(AdventureRoads, SkeletonWithoutHitPointsFallsToAMissToo) {
  bool missed = false;
  // Stops at the first miss. With an even chance each time, 40 visits in a row without one come up
  // about once in 2 to the power of 40.
  for (int visit = 0; visit < 40 && !missed; ++visit) {
    // Adds the number of the visit to any failure reported inside the loop.
    SCOPED_TRACE("visit " + std::to_string(visit + 1));
    // Even passes give the skeleton 0 hit points and odd ones -5, so zero and negative values take
    // turns as long as the loop runs. A new Visit is built in each pass because a second entry on
    // the same day would be turned away.
    Visit v(Link::Local, {1, visit % 2 == 0 ? 0 : -5, 1, 1}, WalkMansion(), OneGhost());
    v.Start();
    ASSERT_TRUE(v.EnterTheFight());
    size_t mark = v.Mark();
    ASSERT_TRUE(v.S().Type("A"));
    ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
    // Takes just the output of this round, so the checks below cannot be met by earlier text.
    const std::string sent = v.S().Bytes().substr(mark);
    missed = sent.find(" and miss!!") != std::string::npos;
    EXPECT_NE(sent.find("You have defeated the skeleton!"), std::string::npos) << sent;
    // The skeleton's answer must be missing after a miss as well, although in an ordinary round a
    // miss is when its blow lands.
    EXPECT_EQ(sent.find("Skeleton swings at you"), std::string::npos) << sent;
    ASSERT_TRUE(v.S().Type(" "));
    ASSERT_TRUE(v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "G"));
    EXPECT_EQ(v.Exit(), 0);
    v.ExpectRecord({});
    v.ExpectNews({kVictoryNews});
  }
  EXPECT_TRUE(missed) << "no first swing missed in 40 visits";
}

// Walks from the hall to the library, back and down to the blank room, checking on the way which
// keys are taken, what help shows and that rooms are read again on each entry.
TEST(AdventureRoads, VictoryThenAWalkWithHelpAndHome) {
  // The player can lose at most 3 points a round out of 32767 and the skeleton falls to the first
  // hit, so victory is practically certain.
  Visit v(Link::Local, {32767, 1, 1, 1}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.WinAndEnter());
  // Looks through all the bytes sent, since the room may already have replaced the victory screen.
  EXPECT_TRUE(v.S().Bytes().find("You may now enter the Gloomry Mansion!") != std::string::npos);
  // The letters in brackets follow the room's exits, with G and ? after them. The prompt therefore
  // also tells the test which room the player is in.
  const std::string hall = "Enter your command, Joe [N,E,D,G,?] :";
  ASSERT_TRUE(v.S().WaitFor(hall)) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    // Nothing follows the dash in the hall's title, whereas the "Entrance Hall" used by another
    // test does show there.
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion -");
    EXPECT_EQ(s.Row(4), "  A dusty hall.");
    EXPECT_EQ(s.Row(5), "  Cobwebs hang from the ceiling.");  // the empty line takes no row
    EXPECT_EQ(s.Row(6), "");
    EXPECT_EQ(s.Row(7), hall);
  }
  // Keys not offered, and Enter, do nothing; E leads back into the hall itself.
  size_t mark = v.Mark();
  // None of these four keys may act: x is no command, S and W are not among this room's exits, and
  // Enter has no default here.
  v.S().Type("xS\rW");
  v.S().Type("E");
  ASSERT_TRUE(v.WaitAfter(mark, "A dusty hall.")) << v.S().ScreenDump();
  // Waits for the end of the prompt that follows the redraw, so the next mark falls after the
  // complete room screen.
  ASSERT_TRUE(v.WaitAfter(mark, "] :")) << v.S().ScreenDump();
  // Help, then the same room again after its pause.
  const size_t loopMark = mark;
  mark = v.Mark();
  v.S().Type("?");
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>"));
  {
    // Only E redrew the hall: the keys before it were all ignored.
    const std::string sent = v.S().Bytes().substr(loopMark);
    // Counts how often the hall was drawn between the ignored keys and the help pause. E alone
    // gives 1; had S or W led back here too, it would be 2 or more.
    size_t redraws = 0;
    for (size_t at = sent.find("A dusty hall."); at != std::string::npos;
         at = sent.find("A dusty hall.", at + 1))
      ++redraws;
    EXPECT_EQ(redraws, 1u);
  }
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(1), "If the following choices are shown, you may :");
    EXPECT_EQ(s.Row(2), "N go North, S go South, E go East, W go West");
    EXPECT_EQ(s.Row(3), "U go Upstairs, D go Downstaris, I to use Item");
    EXPECT_EQ(s.Row(4), "G to Go home, ? displays help");
    EXPECT_EQ(s.Row(5), "");
    EXPECT_EQ(s.Row(6), "Remember your objective is to find the ghost, and get it's gift.");
  }
  mark = v.Mark();
  v.S().Type(" ");
  ASSERT_TRUE(v.WaitAfter(mark, "A dusty hall."));
  // North to the library and back, then down to the blank record. The hall is
  // swept while the player is away: it is read afresh on the way back.
  ASSERT_TRUE(v.KeyAt(hall, "n"));
  // The library must be on the screen before the file is rewritten, so that the program is waiting
  // for a key and not still reading the room.
  ASSERT_TRUE(v.S().WaitFor("Enter your command, Joe [S,U,G,?] :"));
  // Starts from the same rooms and changes just number 1, the hall. A program that kept its rooms
  // in memory from the start of the visit would still show the old text.
  std::map<int, RoomSpec> swept = WalkMansion();
  swept[1].Description = {"A freshly swept hall."};
  v.Fx().WriteMansion(swept);
  ASSERT_TRUE(v.S().Type("S"));
  ASSERT_TRUE(v.S().WaitFor(hall));
  EXPECT_EQ(v.S().Screen().Row(4), "  A freshly swept hall.");
  // The new description has one line, so the cobwebs of the old second line must be gone.
  EXPECT_EQ(v.S().Screen().Row(5), "");
  mark = v.Mark();
  ASSERT_TRUE(v.KeyAt(hall, "D"));
  // The mark keeps this wait from being met by the hall's own prompt, which ends in the same
  // characters.
  ASSERT_TRUE(v.WaitAfter(mark, "] :")) << v.S().ScreenDump();
  ASSERT_TRUE(v.S().WaitFor("Enter your command, Joe [G,?] :")) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion -");
    EXPECT_EQ(s.Row(4), "");
    // With no description the prompt moves up to row 5, and with no exits just G and ? are
    // offered.
    EXPECT_EQ(s.Row(5), "Enter your command, Joe [G,?] :");
  }
  v.S().Type("g");
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
}

// A sysop who protects the mansion's files (read-only) still has visits: play only
// reads them, draws and rooms alike, and leaves them as they were.
TEST(AdventureRoads, ReadOnlyMansionIsPlayed) {
  Visit v(Link::Local, {32767, 1, 1, 1}, WalkMansion(), OneGhost());
  // Copies of both files are kept from before the visit, so they can be compared byte for byte
  // afterwards.
  const std::string rooms = v.Fx().ReadFile(v.Fx().Prog("MANSION.DAT")).value_or("");
  const std::string ghosts = v.Fx().ReadFile(v.Fx().Prog("GHOST.DAT")).value_or("");
  // The files already exist at this point; they are protected after the Visit has written them and
  // before the program opens them.
  for (const char* name : {"MANSION.DAT", "GHOST.DAT"})
    ASSERT_EQ(chmod(v.Fx().Prog(name).c_str(), 0444), 0) << name;
  // Root may write to a file whatever its mode says, so a run as root would pass even if the
  // program opened the files for writing.
  v.StartWithoutRoot();
  ASSERT_TRUE(v.WinAndEnter()) << v.S().ScreenDump();
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "n"));
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [S,U,G,?] :", "g"));
  EXPECT_EQ(v.Exit(), 0);
  EXPECT_FALSE(v.S().Screen().Contains("Runtime error")) << v.S().ScreenDump();
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
  EXPECT_EQ(v.Fx().ReadFile(v.Fx().Prog("MANSION.DAT")).value_or(""), rooms);
  EXPECT_EQ(v.Fx().ReadFile(v.Fx().Prog("GHOST.DAT")).value_or(""), ghosts);
}

// The ghost waits in the room the player enters first, so its question must take the place of the
// room's command prompt.
TEST(AdventureRoads, GhostInTheFirstRoomIsMetBeforeAnyPromptAndLeftAlone) {
  Visit v(Link::Local, {32767, 1, 1, 1}, GhostAtTheDoor(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.WinAndEnter());
  ASSERT_TRUE(v.S().WaitFor("Try to  Capture the ghost or  Leave it alone?")) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion - Entrance Hall");
    EXPECT_EQ(s.Row(4), "  A chandelier sways.");
    EXPECT_EQ(s.Row(5), "");
    EXPECT_EQ(s.Row(6), "  You see a ghost floating in front of you, unaware of your presence.");
    EXPECT_EQ(s.Row(7), "  Try to  Capture the ghost or  Leave it alone?");
    EXPECT_FALSE(s.Contains("Enter your command"));
  }
  size_t mark = v.Mark();
  // Enter and x must be passed over. If either counted as a choice, the texts about leaving the
  // ghost alone would not follow from L.
  v.S().Type("\rxL");  // only C and L are taken
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion - Entrance Hall");
    EXPECT_EQ(s.Row(5),
              "  You have seen a ghost, and choosen to leave the ghost alone. Considering");
    EXPECT_EQ(s.Row(6),
              "  yourself lucky, you choose to go home before the ghost decide to play games");
    EXPECT_EQ(s.Row(7), "  with your life.");
  }
  v.S().Type(" ");
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({kVictoryNews});
}

// Capturing the ghost: eating the fruit (Y, or Enter) applies the gift; N throws it.
struct CaptureCase {
  const char* Name;
  const char* EatKey;
  int Gift;
  // The amount of the gift. For gift 1 it is added to the fixture's 1000: 250 gives 1250 and -3000
  // gives -2000, so a result below zero is kept as it is.
  int Times;
  // True when the fruit is eaten, even if the gift then changes nothing, as in EatNothing. It
  // picks which screens to expect, not whether the record differs.
  bool Applied;
  int GiftValue1After;  // the fixture's value when the gift leaves it alone
  // Handed to ExpectDropFile: gift 8 shows in the drop file, while the value in the record stays
  // at 1000.
  bool Fairy;
};

// Names the case in test listings.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.Name; }

class Capture : public ::testing::TestWithParam<CaptureCase> {};

// Wins the fight, goes north and upstairs to the ghost, captures it and answers the fruit question
// with the case's key. Eating leads through two pauses and throwing through one, after which both
// roads share the same checks.
TEST_P(Capture, FruitEatenOrThrown) {
  const CaptureCase& c = GetParam();
  Visit v(Link::Local, {32767, 1, 1, 1}, WalkMansion(), OneGhost(c.Gift, c.Times));
  v.Start();
  ASSERT_TRUE(v.WinAndEnter());
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [N,E,D,G,?] :", "N"));
  ASSERT_TRUE(v.KeyAt("Enter your command, Joe [S,U,G,?] :", "U"));
  ASSERT_TRUE(v.KeyAt("Leave it alone?", "c"));
  ASSERT_TRUE(v.S().WaitFor("Will you eat it?")) << v.S().ScreenDump();
  // The program picks the fruit, so its name is read from the screen and used to build the texts
  // expected later.
  std::string fruit;
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion - Ghost Encounter (Grey Lady)");
    const std::string hands = s.Row(5);
    const std::string lead = "  The ghost hands you ";
    ASSERT_EQ(hands.rfind(lead, 0), 0u) << hands;
    const std::string rest = hands.substr(lead.size());  // "an apple." or "a pear."
    const size_t space = rest.find(' ');
    // The article and the name are cut apart at this blank, so the positions worked out below mean
    // nothing without it.
    ASSERT_NE(space, std::string::npos);
    // Drops the article, the blank and the full stop. "an apple." has 9 characters with the blank
    // at 2, so 9 - 2 - 2 = 5 characters from index 3 give "apple".
    fruit = rest.substr(space + 1, rest.size() - space - 2);
    const bool vowel = std::string("aeiou").find(fruit[0]) != std::string::npos;
    EXPECT_EQ(rest.substr(0, space), vowel ? "an" : "a");
    EXPECT_EQ(rest.back(), '.');
    EXPECT_EQ(s.Row(6), "  Will you eat it?");
  }
  size_t mark = v.Mark();
  v.S().Type(c.EatKey);
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
  if (c.Applied) {
    EXPECT_EQ(v.S().Screen().Row(5), "  You eat the " + fruit + "!");
    EXPECT_EQ(v.S().Screen().Row(6), "   Wondering what gift this ghost has given you!");
    // The first "<PAUSE>" has already been sent, so the second one can be told from it just by a
    // new mark.
    mark = v.Mark();
    v.S().Type(" ");
    ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>")) << v.S().ScreenDump();
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion - Departure");
    EXPECT_EQ(s.Row(5), "  You consider yourself luck to have made contact with a ghost and live.");
    EXPECT_EQ(s.Row(7), "  that over death!");
  } else {
    // Thrown away below the question, on the same screen.
    const VtermScreen& s = v.S().Screen();
    // Tests the start of the row alone; whatever stands after the question is left open.
    EXPECT_EQ(s.Row(6).rfind("  Will you eat it?", 0), 0u) << s.Row(6);
    // The title appears in row 7, right under the question, which shows that the screen was not
    // cleared. After eating, the same title stands in row 2 of a fresh screen.
    EXPECT_EQ(s.Row(7), " Gloomry  Mansion - Departure");
    EXPECT_EQ(s.Row(8), "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    EXPECT_EQ(s.Row(10), "  You throw the " + fruit + " away. Wondering what poison was in it!");
    EXPECT_EQ(s.Row(11), "  You consider yourself lucky, not being killed!");
  }
  v.S().Type(" ");
  EXPECT_EQ(v.Exit(), 0);
  v.ExpectRecord({{kGiftValue1, c.GiftValue1After}});
  v.ExpectDropFile(c.Fairy);
  v.ExpectNews({kVictoryNews});
}

// Throw uses the same gift and amount as EatWithY, so the key alone makes the difference between
// 1000 and 1250. EatNothing has an amount of 500 that must not reach the record.
INSTANTIATE_TEST_SUITE_P(
    Roads, Capture,
    ::testing::Values(CaptureCase{"EatWithY", "y", 1, 250, true, 1250, false},
                      CaptureCase{"EatWithEnter", "\r", 1, -3000, true, -2000, false},
                      CaptureCase{"EatFairy", "Y", 8, 0, true, 1000, true},
                      CaptureCase{"EatNothing", "Y", 20, 500, true, 1000, false},
                      CaptureCase{"Throw", "n", 1, 250, false, 1000, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Runs the program twice on the same files: the first run turns back at the gate, and that alone
// must be enough to bar the second.
TEST(AdventureRoads, SecondEntryTheSameDayIsTooScared) {
  Visit v(Link::Local, {}, WalkMansion(), OneGhost());
  v.Start();
  ASSERT_TRUE(v.KeyAt("Enter your choice, Joe: [R]", "R"));
  ASSERT_EQ(v.Exit(), 0);
  // Puts the drop file in place again for the second run. The Visit is kept, not built anew,
  // because the player's record must still carry the first run's mark of the day.
  v.WriteDropFile();
  v.Start();
  ASSERT_TRUE(v.S().WaitFor("You are too scared to try again!")) << v.S().ScreenDump();
  {
    const VtermScreen& s = v.S().Screen();
    EXPECT_EQ(s.Row(2), " Gloomry  Mansion - Main  Gate");
    EXPECT_EQ(s.Row(5), "          You have already explored the Gloomry Mansion today.");
    EXPECT_EQ(s.Row(6), "                     You are too scared to try again!");
    EXPECT_NE(v.S().Bytes().find("Setting up the Mansion now!"), std::string::npos);
  }
  ASSERT_TRUE(v.KeyAt("<PAUSE>", " "));
  EXPECT_EQ(v.Exit(), 0);
  // The title searched for has one space and belongs to the challenge. The refusal's own title has
  // two, so it does not match.
  EXPECT_FALSE(v.S().Bytes().find("Main Gate") != std::string::npos);  // no challenge
  v.ExpectRecord({});
  v.ExpectDropFile();
  v.ExpectNews({});
  v.ExpectVisitRecorded();
}

// Leaves out first the ghosts and then the rooms that can be drawn, and expects a message, a log
// entry and an orderly end with the player's files unchanged.
TEST(AdventureRoads, UnfilledMansionEndsTheVisitInOrder) {
  // The files are not empty: each case stores one entry under a number that must not be drawn. An
  // entry merely being present is therefore not enough for the mansion to count as set up.
  const struct { const char* Name; std::map<int, RoomSpec> Rooms; std::map<int, GhostSpec> Ghosts;
                 const char* Missing; } cases[] = {
      {"no_ghost", WalkMansion(), {{1001, GhostSpec{"Never drawn", 1, 1}}}, "ghost"},
      {"no_room", {{500, RoomSpec{"Never drawn", {}, {}}}}, OneGhost(), "room"},
  };
  for (const auto& c : cases) {
    Visit v(Link::Local, {}, c.Rooms, c.Ghosts);
    v.Start();
    // The same word, "ghost" or "room", goes into the message for the player and the line expected
    // in the log.
    const std::string told = std::string("The Gloomry Mansion is not set up yet: it has no ") + c.Missing + ".";
    ASSERT_TRUE(v.S().WaitFor(told)) << c.Name << "\n" << v.S().ScreenDump();
    ASSERT_TRUE(v.KeyAt("<PAUSE>", " "));
    EXPECT_EQ(v.Exit(), 0) << c.Name;
    // With two spaces this is the title of the gate screen, so the visit must end before the gate
    // is shown.
    EXPECT_FALSE(v.S().Bytes().find("Main  Gate") != std::string::npos) << c.Name;
    // If the log is missing, value_or gives an empty text, and the search below then fails as it
    // should.
    const std::string log = v.Fx().ReadFile(v.Fx().Prog("GLMR.LOG")).value_or("");
    EXPECT_NE(log.find(std::string("Mansion not set up: no named ") + c.Missing + " to draw"),
              std::string::npos)
        << c.Name << ": " << log;
    v.ExpectRecord({});
    v.ExpectDropFile();
    v.ExpectNews({});
  }
}

}  // namespace

namespace {

// The starter mansion's drawing office, whose plan is drawn with the DOS line and box
// characters, as room 1 with the ghost waiting in it.
std::map<int, RoomSpec> DrawingOffice() {
  // Opened in binary mode so that the bytes of the box characters reach the parser untouched.
  std::ifstream in(std::string(GLMR_SOURCE_DIR) + "/mansion/starter.txt", std::ios::binary);
  MansionData starter;
  MansionTextError error;
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns a map. A file that cannot be read comes through as empty text.
  EXPECT_TRUE(ParseMansionText(std::string(std::istreambuf_iterator<char>(in), {}), starter, error))
      << error.Line << ": " << error.Message;
  for (const auto& [n, room] : starter.Rooms)
    if (room.Name == "The Drawing Office")
      return {{1, RoomSpec{room.Name, {room.Description.begin(), room.Description.end()}, {}}}};
  ADD_FAILURE() << "the starter mansion has no drawing office";
  // The test has already failed here; the other mansion merely gives the caller something valid to
  // go on with.
  return GhostAtTheDoor();
}

// The plan as the screen shows it, below the room's first line.
const char* const kPlanRows[] = {
    "      ╔═══════════╤════════════╤═══════════╗",
    "      ║  Kitchen  │ Great Hall │   Study   ╟─■ you are here",
    "      ╟───────────┼────────────┼───────────╢",
    "      ║  Dining   │  Entrance  │  Library  ║",
    "      ╚═══════════╧═════╡ ╞════╧═══════════╝",
};

struct DrawingCase {
  const char* Name;
  Link Where;
  const char* Locale;
  const char* Sent;     // the top left corner and the line after it, as sent
  const char* NotSent;  // ... in the other encoding
  // Over the locale (LANG and LC_ALL) and the inherited LC_CTYPE: NAME -> value.
  std::vector<std::pair<std::string, std::string>> Environment = {};
};

void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.Name; }

class DrawnRoom : public ::testing::TestWithParam<DrawingCase> {};

// Plays the same room under different links and locales. The rows on the test's screen must be the
// same in each case, while the raw bytes must be in the encoding the case expects.
TEST_P(DrawnRoom, BoxCharactersShowAsDrawn) {
  const DrawingCase& c = GetParam();
  Visit v(c.Where, {32767, 1, 1, 1}, DrawingOffice(), OneGhost());
  PtyOptions options;
  options.Locale = c.Locale;
  options.Environment = {{"LC_CTYPE", ""}};  // not the test's own
  // The case's own settings go in last so that they prevail over the emptied LC_CTYPE.
  // LowerCaseUtf8LcCtype depends on this order, as it sets LC_CTYPE itself.
  options.Environment.insert(options.Environment.end(), c.Environment.begin(), c.Environment.end());
  v.StartWith(options, {});
  ASSERT_TRUE(v.WinAndEnter());
  // Waits for the bottom row of the plan, so that the rows above it are complete.
  ASSERT_TRUE(v.S().WaitFor(kPlanRows[4])) << v.S().ScreenDump();
  const VtermScreen& screen = v.S().Screen();
  // Rows count from 1, so 0 can stand for "not found" and also keeps the loop going until the
  // first match.
  int first = 0;
  for (int r = 1; r <= screen.RowCount() && first == 0; ++r)
    if (screen.Row(r) == kPlanRows[0]) first = r;
  // More than 1 is required, not just more than 0, because the row above the plan is read next.
  ASSERT_GT(first, 1) << screen.Dump();
  EXPECT_EQ(screen.Row(first - 1), "  Pinned to the desk, a plan of the ground floor; the ink is still wet:");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.Row(first + i), kPlanRows[i]) << screen.Dump();
  // The plan in grey, the marker in white.
  EXPECT_EQ(screen.Cell(first, 7).Foreground, 7);
  // Columns count characters, not bytes. The frame starts in column 7 and its right edge is in 44,
  // followed by the line in 45 and the marker in 46.
  EXPECT_EQ(screen.Cell(first + 1, 46).Text, "■");
  EXPECT_EQ(screen.Cell(first + 1, 46).Foreground, 15);
  const std::string bytes = v.S().Bytes();
  // Both encodings look alike once they are on the screen, so only the bytes sent can tell which
  // one was used.
  EXPECT_NE(bytes.find(c.Sent), std::string::npos) << EscapeBytes(bytes);
  EXPECT_EQ(bytes.find(c.NotSent), std::string::npos);
}

// In LangC both LC_ALL and LC_CTYPE are empty, so LANG decides. In LcAllCOverUtf8Lang LC_ALL stays
// "C" and wins over a LANG that names UTF-8, which is why it expects the same bytes as LangC.
INSTANTIATE_TEST_SUITE_P(
    Starter, DrawnRoom,
    ::testing::Values(DrawingCase{"Cp437Caller", Link::Remote, "C", "\xC9\xCD\xCD", "\xE2\x95\x94"},
                      DrawingCase{"Utf8Console", Link::Local, "C.UTF-8", "\xE2\x95\x94\xE2\x95\x90",
                                  "\xC9\xCD"},
                      // The name decides, installed or not: the first of LC_ALL, LC_CTYPE
                      // and LANG that is set and not empty.
                      DrawingCase{"Utf8LangNotInstalled", Link::Local, "en_US.UTF-8",
                                  "\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD", {{"LC_ALL", ""}}},
                      DrawingCase{"LowerCaseUtf8LcCtype", Link::Local, "de_DE.utf8",
                                  "\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD",
                                  {{"LC_ALL", ""}, {"LANG", "C"}, {"LC_CTYPE", "de_DE.utf8"}}},
                      DrawingCase{"LangC", Link::Local, "C", "\xC9\xCD\xCD", "\xE2\x95\x94",
                                  {{"LC_ALL", ""}}},
                      DrawingCase{"LcAllCOverUtf8Lang", Link::Local, "C", "\xC9\xCD\xCD",
                                  "\xE2\x95\x94", {{"LANG", "C.UTF-8"}}}),
    [](const ::testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.Name); });

}  // namespace
