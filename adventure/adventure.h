// The mansion adventure: one loop over a small state number.
#pragma once

#include <cstdint>
#include <string>

enum AdventureStateValue : int16_t {
  Leave = 0,
  Entry = 1,
  Gate = 2,
  TooScared = 3,
  Challenge = 4,
  Fight = 5,
  RanAway = 6,
  Beaten = 7,
  Victory = 8,
  ThrowFruit = 87,
  ReceiveGift = 88,
  EatFruit = 89,
  Capture = 90,
  LeftAlone = 91,
  GhostSeen = 92,
  Explore = 100,
};

extern int16_t AdventureState;
extern int16_t CurrentRoom;
extern int16_t GhostRoom;
extern uint8_t FruitIndex;
extern std::string FruitArticle;

// Runs the handlers until AdventureState is Leave.
void RunAdventure();

// Gifts (also used by tests on a loaded record).
void ApplyGift();
void LoseLevel();
