// The output operations with the kit's markup: writing, measuring, colours,
// cursor, clearing and pauses, to the local screen and the caller alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern int8_t GraphicsMode;       // 0 plain text, 1 or more ANSI colour

// Where written characters go.
enum OutputTargetKind : uint8_t { Both = 0, LocalOnly = 1, RemoteOnly = 2 };
extern uint8_t OutputTarget;

// Called for every byte of every text written or measured with markup; the
// strings it returns replace the text. Default: the byte unchanged.
using CharHookFn = std::string (*)(char ch);
extern CharHookFn DoorCharHook;

// The same hook a whole text at a time, for speed: Append adds to out what the
// hook's calls for the bytes of text would return, in order. It is used while
// DoorCharHook is the hook named in For.
struct TextHook {
  CharHookFn For = nullptr;
  void (*Append)(std::string_view text, std::string& out) = nullptr;
};
extern TextHook DoorTextHook;

// perform true writes and acts (DoorWrite); false measures and returns the visible text.
std::string RenderMarkup(const std::string& text, bool perform);
void DoorWrite(const std::string& text);
void DoorWriteLn(const std::string& text);
void DoorWriteCentered(const std::string& text);
std::string DoorPlainText(const std::string& text);
void DoorClearScreen();
void DoorGotoXY(int column, int row);
void DoorClearEol();
void DoorPause();
void DoorPausePrompt(bool centred, const std::string& prompt);
void SetForeground(uint8_t f);
void SetBackground(uint8_t b);
void SetColourPair(uint8_t b, uint8_t f);
uint8_t CurrentForeground();
uint8_t CurrentBackground();

// The ANSI sequence that sets a PC colour from any state: background 0-7, foreground
// 0-15 (8-15 bright), plus 128 for blinking.
std::string AnsiColour(uint8_t background, uint8_t foreground);

// Markup text as a terminal shows it outside a visit (a listing on standard output),
// in UTF-8: line feeds end lines, other control bytes show as their CP437 pictures,
// the colour commands become ANSI colours (colour) or nothing, and cursor, clearing,
// target and pause commands are left out. Colours are reset at the end.
std::string MarkupToTerminalText(std::string_view text, bool colour);

// The local screen.
void ClearLocalScreen();
int CursorColumn();      // 1-based, from the local screen model
int CursorRow();
