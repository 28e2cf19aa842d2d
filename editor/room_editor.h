// The room editor's screen and keys (RoomEditor and ShowRoomScreen are in editor/editor.h).
#pragma once

#include <cstdint>
#include <vector>

#include "data/records.h"
#include "editor/record_editor.h"

// The lines of the room screen below the title, for record n of a file of count records.
std::vector<ScreenLine> RoomScreenLines(int16_t n, uint16_t count, const RoomRecord& room);

// What a key does in the room editor; extended is true for the scan code of a
// cursor or function key. Letters must come upper-cased.
EditorCommand RoomKeyCommand(uint8_t key, bool extended);
