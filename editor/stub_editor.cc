// Placeholders until the editor lands; the owner deletes each as it is built.
#include <cstdlib>
#include "editor/editor.h"
void EditorMenu() { std::abort(); }
void RoomEditor() { std::abort(); }
void GhostEditor() { std::abort(); }
void ShowRoomScreen(int16_t) { std::abort(); }
void ShowGhostScreen(int16_t) { std::abort(); }
