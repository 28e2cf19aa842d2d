// Key decoding for the local keyboard and the caller's terminal.
#include "door/session/keys.h"

#include "door/screen/cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1b;

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3f; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2f; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7e; }

KeyEvent Extended(uint8_t code) { return {KeyKind::Extended, code}; }
KeyEvent Char(uint8_t code) { return {KeyKind::Char, code}; }
constexpr KeyEvent kNone{KeyKind::None, 0};
constexpr KeyEvent kPartial{KeyKind::Partial, 0};

// Final letters that name a key by themselves, in CSI (ESC [) and SS3 (ESC O) form.
struct LetterKey {
  char Final;
  uint8_t Scan;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', ScanUp},   {'B', ScanDown}, {'C', ScanRight}, {'D', ScanLeft}, {'H', ScanHome},
    {'F', ScanEnd},  {'P', ScanF1},   {'Q', ScanF2},    {'R', ScanF3},   {'S', ScanF4},
};

// ESC [ n ~ keys, by n (xterm, PuTTY, rxvt and the linux console).
struct TildeKey {
  int Number;
  uint8_t Scan;
};
constexpr TildeKey kTildeKeys[] = {
    {1, ScanHome},    {2, ScanInsert}, {3, ScanDelete}, {4, ScanEnd},  {5, ScanPageUp},
    {6, ScanPageDown}, {7, ScanHome},  {8, ScanEnd},    {11, ScanF1},  {12, ScanF2},
    {13, ScanF3},     {14, ScanF4},    {15, ScanF5},    {17, ScanF6},  {18, ScanF7},
    {19, ScanF8},     {20, ScanF9},    {21, ScanF10},
};

// The linux console's F1 to F5: ESC [ [ A..E.
constexpr uint8_t kConsoleFunctionKeys[] = {ScanF1, ScanF2, ScanF3, ScanF4, ScanF5};

KeyEvent LetterKeyFor(uint8_t final) {
  for (const LetterKey& k : kLetterKeys)
    if (uint8_t(k.Final) == final) return Extended(k.Scan);
  return kNone;
}

// The first number of the parameter bytes; -1 when they start with none.
int FirstNumber(std::string_view params) {
  int n = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n) * 10 + (c - '0');
    if (n > 9999) return -1;  // no key has such a number
  }
  return n;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { Pending.append(bytes); }

void KeyDecoder::Clear() {
  Pending.clear();
  AfterCr = false;
  Discarding = false;
}

KeyEvent KeyDecoder::Next() {
  while (!Pending.empty()) {
    const uint8_t first = uint8_t(Pending[0]);
    if (Discarding) {
      if (IsParameterByte(first) || IsIntermediateByte(first) || IsFinalByte(first))
        Pending.erase(0, 1);
      Discarding = IsParameterByte(first) || IsIntermediateByte(first);
      continue;
    }
    if (AfterCr && (first == '\n' || first == 0)) {
      AfterCr = false;
      Pending.erase(0, 1);
      continue;
    }
    size_t used = 0;
    KeyEvent ev = Decode(used);
    if (ev.Kind == KeyKind::Partial) return ev;
    AfterCr = ev.Kind == KeyKind::Char && first == '\r';
    Pending.erase(0, used);
    if (ev.Kind != KeyKind::None) return ev;
  }
  return Discarding ? kPartial : kNone;
}

KeyEvent KeyDecoder::Expire() {
  KeyEvent ev = Next();
  if (ev.Kind != KeyKind::Partial) return ev;
  const bool loneEsc = !Discarding && Pending.size() == 1;
  Pending.clear();
  Discarding = false;
  return loneEsc ? Char(kEsc) : kNone;
}

KeyEvent KeyDecoder::Decode(size_t& used) {
  const uint8_t b = uint8_t(Pending[0]);
  used = 1;
  if (b == kEsc) return DecodeEscape(used);
  if (b == '\r' || b == '\n') return Char('\r');
  if (b == 0) return kNone;        // a NUL on its own is no key
  if (b == 0x7f) return Char(8);   // the terminal's Backspace is the PC's
  if (b >= 0x80 && Options.Utf8) return DecodeUtf8(used);
  return Char(b);
}

KeyEvent KeyDecoder::DecodeEscape(size_t& used) {
  const std::string_view p(Pending);
  if (p.size() == 1) return kPartial;
  const uint8_t kind = uint8_t(p[1]);
  if (kind != '[' && kind != 'O') return Char(kEsc);  // ESC then an ordinary key

  if (kind == '[' && p.size() >= 3 && p[2] == '[') {
    if (p.size() == 3) return kPartial;
    const uint8_t letter = uint8_t(p[3]);
    if (letter >= 'A' && letter <= 'E') {
      used = 4;
      return Extended(kConsoleFunctionKeys[letter - 'A']);
    }
    used = IsFinalByte(letter) ? 4 : 3;
    return kNone;
  }

  size_t i = 2;
  while (i < p.size() && IsParameterByte(uint8_t(p[i]))) ++i;
  while (i < p.size() && IsIntermediateByte(uint8_t(p[i]))) ++i;
  if (i == p.size()) {
    if (p.size() < kMaxSequence) return kPartial;
    used = p.size();
    Discarding = true;  // the rest of it, as it comes, up to the final byte
    return kNone;
  }
  if (i >= kMaxSequence) {
    // Dropped however it arrives: read in pieces it is given up at this length.
    used = i;
    Discarding = true;
    return kNone;
  }
  const uint8_t final = uint8_t(p[i]);
  if (!IsFinalByte(final)) {
    // Broken off by a control byte: drop what was read and decode that byte anew.
    used = i;
    return kNone;
  }
  used = i + 1;
  if (final == '~' && kind == '[') {
    const int n = FirstNumber(p.substr(2, i - 2));
    for (const TildeKey& k : kTildeKeys)
      if (k.Number == n) return Extended(k.Scan);
    return kNone;
  }
  return LetterKeyFor(final);
}

KeyEvent KeyDecoder::DecodeUtf8(size_t& used) const {
  const uint8_t lead = uint8_t(Pending[0]);
  size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
  } else {
    return kNone;  // not a lead byte: dropped
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= Pending.size()) return kPartial;
    if ((uint8_t(Pending[i]) & 0xc0) != 0x80) return kNone;  // drop the lead, go on from here
  }
  used = length;
  std::string byte;
  if (!Utf8ToCp437(std::string_view(Pending).substr(0, length), byte) || byte.size() != 1)
    return kNone;
  const uint8_t code = uint8_t(byte[0]);
  // The pictures of the control codes are not typed text.
  if (code < 0x20 || code == 0x7f) return kNone;
  return Char(code);
}
