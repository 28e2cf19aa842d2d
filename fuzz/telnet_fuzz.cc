// The telnet filter: split anywhere it gives the same data, never more than it got,
// and escaped data comes back through it unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/links/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  TelnetFilter whole;
  std::string wholeOut;
  whole.Filter(input, wholeOut);
  if (wholeOut.size() > input.size()) __builtin_trap();

  TelnetFilter pieces;
  std::string pieceOut;
  const size_t step = size == 0 ? 1 : 1 + data[0] % 7;
  for (size_t at = 0; at < size; at += step) pieces.Filter(input.substr(at, step), pieceOut);
  if (pieceOut != wholeOut) __builtin_trap();

  std::string escaped;
  TelnetEscape(input, escaped);
  TelnetFilter back;
  std::string restored;
  back.Filter(escaped, restored);
  if (restored != input) __builtin_trap();
  return 0;
}
