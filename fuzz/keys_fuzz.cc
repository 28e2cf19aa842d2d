// The key decoder on a byte stream: fed whole and fed in small pieces it gives the
// same keys, and never more keys than bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "door/session/keys.h"

namespace {

// Collects keys until the decoder has none ready. Partial also ends the loop, leaving the
// unfinished sequence inside for the next Feed or Expire.
void Take(KeyDecoder& decoder, std::vector<KeyEvent>& keys) {
  for (;;) {
    const KeyEvent ev = decoder.Next();
    if (ev.Kind == KeyKind::None || ev.Kind == KeyKind::Partial) return;
    keys.push_back(ev);
  }
}

// Ends the input: each Expire must yield a key or report None with nothing pending. A key given up
// this way can free the bytes behind it, hence the Take after each one. Needing 64 rounds or more
// counts as a hang.
void Finish(KeyDecoder& decoder, std::vector<KeyEvent>& keys) {
  for (size_t guard = 0; guard < 64; ++guard) {
    const KeyEvent ev = decoder.Expire();
    if (ev.Kind == KeyKind::None) {
      if (decoder.HasPending()) __builtin_trap();
      return;
    }
    if (ev.Kind == KeyKind::Partial) __builtin_trap();
    keys.push_back(ev);
    Take(decoder, keys);
  }
  __builtin_trap();
}

bool Same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Kind != b[i].Kind || a[i].Code != b[i].Code) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte steers the run: its low bit sets the option, the other seven seed the piece
  // lengths.
  const KeyDecoderOptions options{(data[0] & 1) != 0};
  uint32_t seed = data[0] >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  KeyDecoder whole(options);
  std::vector<KeyEvent> wholeKeys;
  whole.Feed(bytes);
  Take(whole, wholeKeys);
  Finish(whole, wholeKeys);

  KeyDecoder pieces(options);
  std::vector<KeyEvent> pieceKeys;
  for (size_t at = 0; at < bytes.size();) {
    // The unsigned product wraps by definition, so a given input is cut the same way on every run.
    // Pieces are 1 to 8 bytes long.
    seed = seed * 1103515245u + 12345u;
    const size_t n = 1 + (seed >> 16) % 8;
    pieces.Feed(bytes.substr(at, n));
    at += n;
    Take(pieces, pieceKeys);
  }
  Finish(pieces, pieceKeys);

  if (wholeKeys.size() > bytes.size()) __builtin_trap();
  if (!Same(wholeKeys, pieceKeys)) __builtin_trap();
  return 0;
}
