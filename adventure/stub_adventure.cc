// Placeholders until the adventure lands; the owner deletes each as it is built.
#include <cstdlib>
#include "adventure/adventure.h"
int16_t AdventureState = Entry;
int16_t CurrentRoom = 1;
int16_t GhostRoom = 1;
uint8_t FruitIndex = 1;
std::string FruitArticle = "a";
void RunAdventure() { std::abort(); }
void ApplyGift() { std::abort(); }
void LoseLevel() { std::abort(); }
