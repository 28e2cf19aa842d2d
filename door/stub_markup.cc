// Placeholders until the markup output lands; the owner deletes each as it is built.
#include <cstdlib>
#include "door/door.h"
#include "door/io.h"
std::string RenderMarkup(const std::string&, bool) { std::abort(); }
// JumpRecord reads CursorColumn and CursorRow right after this call to place its number field, so
// it relies on the cursor standing just behind the text.
void DoorWrite(const std::string&) { std::abort(); }
void DoorWriteLn(const std::string&) { std::abort(); }
void DoorWriteCentered(const std::string&) { std::abort(); }
std::string DoorPlainText(const std::string&) { std::abort(); }
void DoorClearScreen() { std::abort(); }
void DoorGotoXY(int, int) { std::abort(); }
void DoorClearEol() { std::abort(); }
void DoorPause() { std::abort(); }
void DoorPausePrompt(bool, const std::string&) { std::abort(); }
void SetForeground(uint8_t) { std::abort(); }
void SetBackground(uint8_t) { std::abort(); }
void SetColourPair(uint8_t, uint8_t) { std::abort(); }
uint8_t CurrentForeground() { std::abort(); }
uint8_t CurrentBackground() { std::abort(); }
ScreenModel& LocalScreen() { std::abort(); }
void LocalSend(std::string_view) { std::abort(); }
int CursorColumn() { std::abort(); }
// WriteScreenLines stores this in FieldRows before it writes a field line, so it relies on getting
// the row where the next text will land, counted from 1.
int CursorRow() { std::abort(); }
void ClearLocalScreen() { std::abort(); }
