// The input field shared by the sysop screens' field editors (DoorEditString,
// DoorEditNumber and DoorAskDirectory, declared in door/door.h), split into a pure
// key handler and the drawing around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One input field while its keys arrive.
struct InputField {
  std::string Start;     // the text shown when the field opens
  std::string Text;      // the text shown now
  size_t MaxLength = 0;  // the most characters that can be typed
  bool Typed = false;    // a key has replaced or edited the starting text
};

// What a key did to a field, for the drawing side to show.
enum class FieldChange : uint8_t {
  Ignored,   // nothing changed
  Appended,  // the last character of Text is new
  Replaced,  // the field was cleared and Text holds the first typed character
  Erased,    // the character after the end of Text was removed
  Extended,  // the key was 0: the next code is a scan code and is dropped
  Finished,  // Enter: the entry is over
};

// Opens a field on start.
InputField OpenField(const std::string& start, size_t maxLength);

// Applies one key code to the field (no I/O).
FieldChange FieldKey(InputField& field, uint8_t key);

// The entry's result: the typed text, or the starting text when nothing is left
// of the typing.
std::string FieldResult(const InputField& field);

// A number field's width: the length of the maximum's decimal text.
size_t NumberFieldWidth(int32_t maximum);

// value in decimal, padded on the left with zeros (after any sign) to width.
std::string PadNumber(int32_t value, size_t width);

// An optional sign and one or more digits, surrounding spaces allowed; false for
// anything else.
bool ParseFieldNumber(const std::string& text, int64_t& value);

// The answer of DoorAskDirectory: surrounding spaces dropped, "/" added unless
// the text is empty or ends in "/" or ":". Case is kept.
std::string DirectoryAnswer(const std::string& typed);

// Where the field editors take their keys from; null means ReadLocalKey.
using FieldKeyFn = uint8_t (*)();
extern FieldKeyFn FieldKeySource;

// Draws an input field at the cursor, reads keys until Enter and gives the result;
// the final text is written again in white and a line end follows.
std::string EditField(const std::string& start, size_t maxLength);
