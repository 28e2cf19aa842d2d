// The markup parser byte by byte, then the renderer on the same text: measured with
// the host's colour hook installed, and performed with ports that lead nowhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/screen/io.h"
#include "door/screen/markup.h"
#include "host/colour_codes.h"

namespace {

void NoBytes(std::string_view) {}
bool No() { return false; }
bool Yes() { return true; }
void Nothing() {}
uint8_t EnterKey() { return 13; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MarkupParser parser;
  for (size_t i = 0; i < size; ++i) {
    MarkupStep(parser, data[i]);
    if (parser.SequenceLength > MarkupParser::kSequenceCapacity) __builtin_trap();
    if (parser.Action == MarkupAction::Invalid && parser.InvalidText().size() > parser.Sequence().size())
      __builtin_trap();
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  OutputPortsInUse() = OutputPorts{NoBytes, No, NoBytes, Yes, No, Nothing, EnterKey};
  DoorCharHook = TranslateColourChar;
  // Both forms of the colour-code hook: byte by byte, and a text at a time as a visit has it.
  DoorTextHook = size % 2 == 0 ? TextHook{TranslateColourChar, TranslateColourText} : TextHook{};
  PendingBacktick = 0;
  ResetRendererForTest();
  if (DoorPlainText(text).size() > 255) __builtin_trap();
  DoorWrite(text);
  return 0;
}
