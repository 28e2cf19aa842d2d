// The ghost editor's screen and keys (GhostEditor and ShowGhostScreen are in editor/editor.h).
#pragma once

#include <cstdint>
#include <vector>

#include "data/records.h"
#include "editor/record_editor.h"

// The FieldRows entries of the ghost screen.
constexpr int GiftField = 0;
constexpr int TimesField = 1;

// The lines of the ghost screen below the title, for record n of a file of count records.
std::vector<ScreenLine> GhostScreenLines(int16_t n, uint16_t count, const GhostRecord& ghost);

// What a key does in the ghost editor; extended is true for the scan code of a
// cursor or function key. Letters must come upper-cased.
EditorCommand GhostKeyCommand(uint8_t key, bool extended);
