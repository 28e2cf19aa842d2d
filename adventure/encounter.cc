// The ghost in its room: leaving it alone, or capturing it and eating or throwing
// away the fruit it hands over.
#include <cstdint>
#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"
#include "data/records.h"
#include "door/door.h"
#include "host/colour_codes.h"

// Plays the meeting with the ghost as short screens, each of which ends by storing the next state
// in AdventureState, so one step hands over to the next only through the run-wide variables. A
// sighting leads to leaving or to capture, and the answer to the offered fruit leads to eating or
// throwing away. Eating goes on to the gift, while the other endings set Leave. The screens after
// the capture look the fruit up again from FruitIndex, so it must keep its value between them.
const std::array<const char*, 11> FruitNames = {
    "",      "apple",     "orange",    "pear",        "coconut", "tomato",
    "grape", "blueberry", "raspberry", "watermellon", "onion",
};

std::string EncounterTitle() {
  return " `0Gloomry  Mansion - `7Ghost Encounter `1(`3" + TargetGhost.Name + "`1)";
}

std::string FruitArticleFor(const std::string& fruitName) {
  if (fruitName.empty()) return "a";
  // Upper case first, since the names are stored in lower case: "apple" is tested as A and gives
  // "an", "pear" as P and gives "a".
  switch (UpperStr(fruitName.substr(0, 1))[0]) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
      return "an";
    default:
      return "a";
  }
}

std::string CurrentFruitName() {
  // An index of 0 or 11 gives entry 1, "apple", so the unused entry is not shown and the array is
  // not read past its end.
  return FruitNames[FruitIndex >= 1 && FruitIndex <= 10 ? FruitIndex : 1];
}

void GhostSeenHandler() {
  DoorWriteLn("  `0You see a ghost floating in front of you, unaware of your presence.");
  DoorWriteLn("  `0Try to  `4C`0apture the ghost or  `4L`0eave it alone?");
  const char key = DoorPromptKey(' ', "LC", "");
  // Only C leads to the capture; any other result counts as leaving the ghost alone.
  AdventureState = key == 'C' ? Capture : LeftAlone;
}

void LeftAloneHandler() {
  ShowTitle(" `0Gloomry  Mansion - `7" + RoomBuffer->Name);
  DoorWriteLn("");
  DoorWriteLn("  `6You have seen a ghost, and choosen to leave the ghost alone. Considering");
  DoorWriteLn("  yourself lucky, you choose to go home before the ghost decide to play games");
  DoorWriteLn("  with your life.");
  DoorPause();
  AdventureState = Leave;
}

uint8_t DrawFruitIndex(uint32_t (*draw)(uint32_t)) {
  // For a draw of 0 to 9 the result is 1 to 10: 0 gives "apple", 9 gives "onion".
  return static_cast<uint8_t>(1 + draw(10));
}

void CaptureHandler() {
  // Must come before OfferFruit, which names the fruit from FruitIndex.
  FruitIndex = DrawFruitIndex(Random);
  AdventureState = OfferFruit() ? EatFruit : ThrowFruit;
}

bool OfferFruit() {
  const std::string fruit = CurrentFruitName();
  FruitArticle = FruitArticleFor(fruit);
  ShowTitle(EncounterTitle());
  DoorWriteLn("");
  DoorWriteLn("  `2The ghost hands you " + FruitArticle + " `@" + fruit + "`2.");
  return DoorPromptKey('Y', "YN", "  Will you eat it? ") == 'Y';
}

void EatFruitHandler() {
  ShowTitle(EncounterTitle());
  DoorWriteLn("");
  DoorWriteLn("  `2You eat the `@" + CurrentFruitName() + "`2!");
  DoorWriteLn("   Wondering what gift this ghost has given you!");
  DoorPause();
  ShowTitle(" `0Gloomry  Mansion - `7Departure");
  DoorWriteLn("");
  DoorWriteLn("  You consider yourself luck to have made contact with a ghost and live.");
  DoorWriteLn("  Whatever the ghost decided to bless you with, you would gladly accept");
  DoorWriteLn("  that over death!");
  DoorPause();
  AdventureState = ReceiveGift;
}

void ReceiveGiftHandler() {
  ApplyGift();
  AdventureState = Leave;
}

void ThrowFruitHandler() {
  DoorWriteLn(" `0Gloomry  Mansion - `7Departure");
  DoorWriteLn("`2-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  DoorWriteLn("");
  DoorWriteLn("  `2You throw the " + CurrentFruitName() + "`2 away. Wondering what poison was in it!");
  DoorWriteLn("  You consider yourself lucky, not being killed!");
  DoorPause();
  AdventureState = Leave;
}
