// The gate with its warning sign, the turning away of a second entry, the
// skeleton's challenge, the fight and its three outcomes.
#include <cstdint>
#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "door/door.h"
#include "host/colour_codes.h"
#include "host/news.h"
#include "host/player_record.h"

namespace {

const char* const kGateTitle = " `0Gloomry  Mansion - `7Main  Gate";
const char* const kFightTitle = " `0Gloomry  Mansion - `7Main Gate";
const char* const kMansionName = "`7Gloomry `3Mansion";

const char* const kSpeech[5] = {
    "   `%You are stopped at the gate by a Skeleton. He smiles and laughs!",
    "   \"`7You must fight me to prove your worthiness to enter here!`%, \"the",
    "   skeleton speaks, \"`7If you win, you enter, fully healed. If you loose,",
    "    you are sent back to town barely alive. If you run away during battle,",
    "    your hit point loss is permanent`%\"",
};

const char* const kWarningSign[6] = {
    "               `4WARNING! Beware all ye who enter! Strange ",
    "               and mysterious things abound beyond here.",
    "               Enter at your own risk! You could lose a",
    "               level, as well as gain one. This and other",
    "               horrors could happen to you.",
    "               Remember, you have been WARNED!",
};

void WriteSpeech(int first, int last) {
  for (int i = first; i <= last; ++i) DoorWriteLn(kSpeech[i]);
}

std::string ChoicePrompt(const char* defaultKey) {
  return std::string("`7Enter your choice, ") + DoorUserName() + "`7: [`6" + defaultKey + "`7]";
}

// A fight outcome's news item, always with its separator.
void FightNews(const char* middle) {
  WriteNews(DoorUserName() + middle + kMansionName + "`2.", true);
}

void PauseAfterTwoSpaces() {
  DoorWrite("  ");
  DoorPause();
}

}  // namespace

uint8_t ClassDamageFactor(int8_t characterClass) {
  static constexpr uint8_t kFactor[3] = {10, 8, 6};
  if (characterClass >= 1 && characterClass <= 3) return kFactor[characterClass - 1];
  // A class the host does not give: the middle factor, so such a record fights
  // neither at its best nor its worst.
  return 8;
}

FightValues SetUpFight(int16_t hitPoints, int16_t maxHitPoints, int8_t characterClass,
                       int16_t level) {
  FightValues v;
  v.PlayerHitPoints = hitPoints;
  v.SkeletonHitPoints = maxHitPoints;
  // The product is kept to 16 bits, as the record's values are.
  v.PlayerMaxDamage = static_cast<int16_t>(
      static_cast<uint16_t>(ClassDamageFactor(characterClass) * static_cast<int32_t>(level)));
  v.SkeletonMaxDamage = static_cast<int16_t>(v.PlayerMaxDamage / 3);
  return v;
}

int16_t BlowDamage(int16_t maxDamage, uint32_t (*draw)(uint32_t)) {
  // A maximum of 0 or below (a wrapped product, a negative level) draws from
  // nothing, so the blow takes exactly 1.
  const uint32_t range = maxDamage > 0 ? static_cast<uint32_t>(maxDamage) : 0;
  uint32_t drawn = draw(range);
  if (range > 0 && drawn >= range) drawn = range - 1;
  return static_cast<int16_t>(drawn + 1);
}

RoundReport PlayRound(FightValues& values, uint32_t roll, uint32_t (*draw)(uint32_t)) {
  RoundReport report;
  report.PlayerHit = (roll % 2) == 1;
  if (report.PlayerHit) {
    report.Damage = BlowDamage(values.PlayerMaxDamage, draw);
    // Held at the 16-bit limit: a skeleton already below zero must not wrap round
    // to a large positive number.
    values.SkeletonHitPoints = SatAdd16(values.SkeletonHitPoints, static_cast<int16_t>(-report.Damage));
  }
  // Tested after every swing, a miss too: a skeleton that starts with no hit
  // points falls before it can strike back.
  if (values.SkeletonHitPoints <= 0) {
    report.Result = RoundResult::SkeletonDown;
    return report;
  }
  if (!report.PlayerHit) {
    report.Damage = BlowDamage(values.SkeletonMaxDamage, draw);
    values.PlayerHitPoints = SatAdd16(values.PlayerHitPoints, static_cast<int16_t>(-report.Damage));
  }
  if (values.PlayerHitPoints <= 0) report.Result = RoundResult::PlayerDown;
  return report;
}

void GateHandler() {
  ShowTitle(kGateTitle);
  DoorWriteLn("");
  DoorWriteLn("     `%You are in front of a closed gate, that leads to a gloomry mansion.");
  DoorWriteLn("     There is a warning sign that reads :");
  DoorWriteLn("");
  for (const char* line : kWarningSign) DoorWriteLn(line);
  DoorWriteLn("");
  WriteSpeech(0, 4);
  DoorWriteLn("");
  DoorGotoXY(24, CursorRow());
  DoorWriteLn("`4E`2nter the gate or `4R`2un away!");
  DoorWriteCentered(ChoicePrompt("R"));
  const char key = DoorPromptKey('R', "RE", "");
  DoorWriteLn("");
  AdventureState = key == 'E' ? Challenge : Leave;
}

void TooScaredHandler() {
  ShowTitle(kGateTitle);
  DoorWriteLn("");
  DoorWriteLn("          `%You have already explored the Gloomry Mansion today.");
  DoorWriteLn("                     You are too scared to try again!");
  DoorWriteLn("");
  DoorPause();
  DoorWriteLn("");
  AdventureState = Leave;
}

void ChallengeHandler() {
  ShowTitle(kFightTitle);
  DoorWriteLn("");
  WriteSpeech(0, 0);
  DoorWriteLn("");
  WriteSpeech(1, 4);
  DoorWriteLn("");
  DoorGotoXY(25, CursorRow());
  DoorWriteLn("`4F`2ight or `4R`2un away scared!");
  DoorWriteCentered(ChoicePrompt("F"));
  uint8_t key = DoorReadKey();
  // A cursor or function key comes as 0 and its scan code; the code is taken
  // here too, so that it cannot reach the fight's prompt as a letter (Insert's
  // code is the letter R).
  if (key == 0) DoorReadKey();
  DoorWriteLn("");
  const char upper = UpperStr(std::string(1, static_cast<char>(key)))[0];
  AdventureState = upper == 'R' ? Leave : Fight;
}

void FightHandler() {
  Randomize();
  FightValues values = SetUpFight(HitPoints(), MaxHitPoints(), CharacterClass(), Level());
  const std::string weapon = WeaponName();
  const std::string prompt = "  `7Enter your choice, " + DoorUserName() + "`7: [`6A`7]";
  for (;;) {
    ShowTitle(kFightTitle);
    DoorWriteLn("");
    DoorWriteLn("  Your HPs  :" + IntToStr(values.PlayerHitPoints));
    DoorWriteLn("  Skeleton HPs :" + IntToStr(values.SkeletonHitPoints));
    DoorWriteLn("  `4A`2ttack or `4R`2un away scared!");
    DoorWrite(prompt);
    const char key = DoorPromptKey('A', "AR", "");
    DoorWriteLn("");
    if (key == 'R') {
      // The loss so far stays: running away makes it permanent.
      SetHitPoints(values.PlayerHitPoints);
      AdventureState = RanAway;
      return;
    }
    const uint32_t roll = Random(100) + 1;
    DoorWrite("  `!You swing your " + weapon);
    const RoundReport report = PlayRound(values, roll, Random);
    DoorWriteLn(report.PlayerHit ? " and hit!" : " and miss!!");
    if (report.Result == RoundResult::SkeletonDown) {
      AdventureState = Victory;
      return;
    }
    DoorWrite("  `3Skeleton swings at you with it's bones, and ");
    DoorWriteLn(report.PlayerHit ? "misses you!" : "hits you!");
    if (report.Result == RoundResult::PlayerDown) {
      AdventureState = Beaten;
      return;
    }
    PauseAfterTwoSpaces();
  }
}

void RanAwayHandler() {
  ShowTitle(kFightTitle);
  DoorWriteLn("");
  DoorWriteLn("  `$You ran away like a scared chicken!");
  DoorWriteLn("  Everyone is going to hear about this one!");
  FightNews(" `$has run like a scared chicken from the ");
  PauseAfterTwoSpaces();
  SavePlayerRecord();
  AdventureState = Leave;
}

void BeatenHandler() {
  ShowTitle(kFightTitle);
  DoorWriteLn("");
  DoorWriteLn("  `8You got beat by the skeleton today!");
  DoorWriteLn("  You are sent home very disappointed and bruised.");
  SetHitPoints(1);
  FightNews(" `2got beat up today at the ");
  PauseAfterTwoSpaces();
  AdventureState = Leave;
}

void VictoryHandler() {
  ShowTitle(kFightTitle);
  DoorWriteLn("");
  DoorWriteLn("  `7With a blinding flash the skeleton disappears.");
  DoorWriteLn("  You have defeated the skeleton!");
  DoorWriteLn("  You may now enter the Gloomry Mansion!");
  FightNews(" `0has beaten the skeleton and entered the ");
  PauseAfterTwoSpaces();
  AdventureState = Explore;
}
