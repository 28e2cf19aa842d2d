// The drop file's lines as the reader splits them, interpreted and built back.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "host/drop_file.h"
#include "host/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> read = SplitTextLines(bytes, 14, 255);
  if (read.size() > 14) __builtin_trap();
  std::array<std::string, 14> lines;
  for (size_t i = 0; i < read.size(); ++i) {
    if (read[i].size() > 255) __builtin_trap();
    lines[i] = read[i];
  }
  // Interpreting can only clear Fossil and CleanMode, so without this reset an earlier input's
  // result would carry over into this one.
  InitHostLink();
  InterpretDropLines(lines);
  if (DoorFirstName().size() > 40 || DoorLastName().size() > 40) __builtin_trap();
  const std::array<std::string, 14> built = BuildDropLines();
  // Compared with the stored number, not the input text: a first line of 65537 is cut to 16 bits
  // and built back as 1.
  if (built[0] != std::to_string(Drop.RecordNumber)) __builtin_trap();
  return 0;
}
