// Decoders of the bytes a keyboard or a caller's terminal sends into the keys
// of the DOS keyboard: a character as its byte, a cursor or function key as 0
// and its scan code. Pure: bytes in, keys out; the caller owns the ESC timeout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DOS scan codes of the extended keys the decoders give.
enum ScanCode : uint8_t {
  ScanF1 = 59,
  ScanF2 = 60,
  ScanF3 = 61,
  ScanF4 = 62,
  ScanF5 = 63,
  ScanF6 = 64,
  ScanF7 = 65,
  ScanF8 = 66,
  ScanF9 = 67,
  ScanF10 = 68,
  ScanHome = 71,
  ScanUp = 72,
  ScanPageUp = 73,
  ScanLeft = 75,
  ScanRight = 77,
  ScanEnd = 79,
  ScanDown = 80,
  ScanPageDown = 81,
  ScanInsert = 82,
  ScanDelete = 83,
};

// What the decoder found at the front of its pending bytes.
enum class KeyKind : uint8_t {
  None,      // nothing pending
  Partial,   // the pending bytes may be the start of a sequence: more are needed
  Char,      // Code is a plain key (Enter 13, Backspace 8, ESC 27, CP437 bytes)
  Extended,  // Code is a scan code (the key is 0 and then Code)
};

struct KeyEvent {
  KeyKind Kind = KeyKind::None;
  uint8_t Code = 0;
};

// How the bytes are to be read.
struct KeyDecoderOptions {
  bool Utf8 = false;  // multi-byte UTF-8 text becomes CP437; a character CP437 lacks is refused
};

// A stateful decoder for one input stream: feed bytes as they arrive, take keys
// with Next until it gives None or Partial. After Partial the caller waits about
// 250 ms for more bytes and calls Expire when none came.
class KeyDecoder {
 public:
  static constexpr size_t kMaxSequence = 32;  // a longer escape sequence is dropped

  explicit KeyDecoder(KeyDecoderOptions options = {}) : Options(options) {}

  void Feed(std::string_view bytes);

  // The next key; swallowed bytes (an unknown sequence, the LF of CR LF) give none.
  KeyEvent Next();

  // No more bytes came after Partial: a lone ESC is the Esc key, an unfinished
  // sequence or UTF-8 character is dropped. Gives None when nothing is left.
  KeyEvent Expire();

  bool HasPending() const { return !Pending.empty(); }
  void Clear();

 private:
  // One decoding step over Pending: a key, Partial, or None with *used bytes to drop.
  KeyEvent Decode(size_t& used);
  KeyEvent DecodeEscape(size_t& used);
  KeyEvent DecodeUtf8(size_t& used) const;

  KeyDecoderOptions Options;
  std::string Pending;
  bool AfterCr = false;  // a LF or NUL right after CR belongs to the same Enter
  bool Discarding = false;  // inside an overlong sequence: dropped up to its final byte
};
