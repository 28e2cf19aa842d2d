// The sysop's full-screen editor for rooms and ghosts (local console only).
#pragma once

#include <cstdint>

// The menu; returns when the sysop presses ESC.
void EditorMenu();
void RoomEditor();
void GhostEditor();
void ShowRoomScreen(int16_t n);
void ShowGhostScreen(int16_t n);
