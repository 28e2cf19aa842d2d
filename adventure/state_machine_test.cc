// The handler table and the fruit helpers of the encounter.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "adventure/adventure.h"
#include "adventure/handlers.h"

namespace {

// The pairs are written out again because kStateTable is local to state_machine.cc; a new state
// needs a row in both places.
TEST(HandlerTable, EveryStateHasItsHandler) {
  const struct { int16_t State; StateHandler Handler; } cases[] = {
      {Entry, EnterAdventure},         {Gate, GateHandler},
      {TooScared, TooScaredHandler},   {Challenge, ChallengeHandler},
      {Fight, FightHandler},           {RanAway, RanAwayHandler},
      {Beaten, BeatenHandler},         {Victory, VictoryHandler},
      {ThrowFruit, ThrowFruitHandler}, {ReceiveGift, ReceiveGiftHandler},
      {EatFruit, EatFruitHandler},     {Capture, CaptureHandler},
      {LeftAlone, LeftAloneHandler},   {GhostSeen, GhostSeenHandler},
      {Explore, ExploreHandler},
  };
  for (const auto& c : cases) EXPECT_EQ(HandlerFor(c.State), c.Handler) << c.State;
}

TEST(HandlerTable, NoHandlerOutsideTheStates) {
  // Leave has no row in the table, so the search runs off its end and gives nullptr, as it does
  // for the two ends of the int16_t range.
  for (int16_t state : {int16_t(Leave), int16_t(-1), int16_t(9), int16_t(86), int16_t(93),
                        int16_t(99), int16_t(101), int16_t(32767), int16_t(-32768)})
    EXPECT_EQ(HandlerFor(state), nullptr) << state;
}

TEST(RunAdventure, ReturnsAtOnceFromLeaveAndFromANumberThatIsNoState) {
  // With 50 the lookup gives nullptr and RunAdventure itself sets Leave; neither value runs a
  // handler, so the test needs no files or door.
  for (int16_t state : {int16_t(Leave), int16_t(50)}) {
    AdventureState = state;
    RunAdventure();
    EXPECT_EQ(AdventureState, Leave) << state;
  }
}

TEST(Fruit, ArticleByFirstLetter) {
  const struct { int Index; const char* Name; const char* Article; } cases[] = {
      {1, "apple", "an"},      {2, "orange", "an"},    {3, "pear", "a"},
      {4, "coconut", "a"},     {5, "tomato", "a"},     {6, "grape", "a"},
      {7, "blueberry", "a"},   {8, "raspberry", "a"},  {9, "watermellon", "a"},
      {10, "onion", "an"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(FruitNames[c.Index], c.Name);
    EXPECT_EQ(FruitArticleFor(c.Name), c.Article) << c.Name;
    FruitIndex = static_cast<uint8_t>(c.Index);
    EXPECT_EQ(CurrentFruitName(), c.Name);
  }
  // Names outside the table cover capital letters and the vowels e, u and i; y takes "a".
  EXPECT_EQ(FruitArticleFor("Egg"), "an");
  EXPECT_EQ(FruitArticleFor("Ugli"), "an");
  EXPECT_EQ(FruitArticleFor("Ice"), "an");
  EXPECT_EQ(FruitArticleFor("yam"), "a");
}

// A draw that gives a set value and remembers the range it was asked for.
uint32_t Drawn = 0;
uint32_t AskedRange = 0;
// Passes its value and the asked range through the globals above, since a plain function has no
// state of its own.
uint32_t DrawSet(uint32_t n) {
  AskedRange = n;
  return Drawn;
}

TEST(Fruit, EachOfTheTenCanBeHandedOver) {
  std::set<std::string> handed;
  for (uint32_t draw = 0; draw < 10; ++draw) {
    Drawn = draw;
    // Cleared each round, so a range left by the previous draw cannot satisfy the check below.
    AskedRange = 0;
    FruitIndex = DrawFruitIndex(DrawSet);
    EXPECT_EQ(AskedRange, 10u);
    // Draws count from 0 and the table from 1: draw 0 gives apple at index 1, draw 9 gives onion
    // at 10.
    EXPECT_EQ(FruitIndex, draw + 1);
    handed.insert(CurrentFruitName());
  }
  EXPECT_EQ(handed.size(), 10u);
}

TEST(Fruit, IndexOutsideTheTableNamesTheFirstFruit) {
  // 0 and 11 lie just outside the valid 1 to 10; 255 is the largest value a uint8_t holds.
  for (int index : {0, 11, 255}) {
    FruitIndex = static_cast<uint8_t>(index);
    EXPECT_EQ(CurrentFruitName(), "apple") << index;
  }
}

}  // namespace
