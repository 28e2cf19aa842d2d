/*
 * Feeds raw bytes to KeyDecoder and compares the keys it gives with expected codes. Two tables
 * hold the cases, one read with Utf8 off and one with it on, and CheckSplits runs each row whole,
 * cut in two at every position, and one byte at a time, so a result may not depend on how the
 * bytes arrive. The tests at the end drive a decoder by hand, because they check what Next and
 * Expire give between feeds, which the tables can't show.
 */
#include "door/session/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The codes DoorReadKey would give: an extended key as 0 and then its scan code.
using Codes = std::vector<int>;

// With expire false, Partial ends the loop and leaves the unfinished bytes in the decoder, so the
// next chunk can complete them. With expire true, Partial is settled by Expire and the loop goes
// on until nothing is left.
void Drain(KeyDecoder& decoder, Codes& codes, bool expire) {
  for (;;) {
    KeyEvent ev = decoder.Next();
    if (ev.Kind == KeyKind::Partial && expire) ev = decoder.Expire();
    if (ev.Kind == KeyKind::None || ev.Kind == KeyKind::Partial) {
      if (ev.Kind == KeyKind::None && expire && decoder.HasPending()) continue;
      return;
    }
    if (ev.Kind == KeyKind::Extended) codes.push_back(0);
    codes.push_back(ev.Code);
  }
}

// Feeds the chunks in turn, taking keys after each, and lets the ESC wait run out
// after the last.
Codes DecodeChunks(const std::vector<std::string>& chunks, bool utf8) {
  // A new decoder for each run, so that a CR or an overlong sequence at the end of one case can't
  // affect the next.
  KeyDecoder decoder(KeyDecoderOptions{utf8});
  Codes codes;
  for (const std::string& chunk : chunks) {
    decoder.Feed(chunk);
    Drain(decoder, codes, false);
  }
  // Only here may a wait run out. Expiring after each chunk would turn an Up arrow split after its
  // ESC into 27, 91, 65 instead of 0, 72.
  Drain(decoder, codes, true);
  return codes;
}

struct KeyCase {
  const char* Name;
  std::string Bytes;
  Codes Expected;
};

// Takes the length because a string built from a bare pointer stops at the first NUL, which would
// cut the CR NUL case to one byte.
std::string S(const char* bytes, size_t n) { return std::string(bytes, n); }

// In "cr lf lf" the CR gives 13, the first LF is swallowed as part of it, and the second gives
// another 13. The overlong cases pass kMaxSequence: ESC [ and 40 digits are 42 bytes, dropped
// together, then the ~ ends the discarding and z comes through as 122.
const std::vector<KeyCase> kRemoteCases = {
    {"letter", "q", {113}},
    {"cp437 byte", "\x82", {0x82}},
    {"cr", "\r", {13}},
    {"cr lf", "\r\n", {13}},
    {"cr nul", S("\r\0", 2), {13}},
    {"lone lf", "\n", {13}},
    {"two cr", "\r\r", {13, 13}},
    {"cr lf lf", "\r\n\n", {13, 13}},
    {"lf cr", "\n\r", {13, 13}},
    {"lone nul", S("\0", 1), {}},
    {"delete is backspace", "\x7f", {8}},
    {"backspace", "\b", {8}},
    {"up", "\x1b[A", {0, 72}},
    {"down", "\x1b[B", {0, 80}},
    {"right", "\x1b[C", {0, 77}},
    {"left", "\x1b[D", {0, 75}},
    {"ss3 up", "\x1bOA", {0, 72}},
    {"ss3 left", "\x1bOD", {0, 75}},
    {"modified up", "\x1b[1;5A", {0, 72}},
    {"f1 ss3", "\x1bOP", {0, 59}},
    {"f4 ss3", "\x1bOS", {0, 62}},
    {"f1 tilde", "\x1b[11~", {0, 59}},
    {"f4 tilde", "\x1b[14~", {0, 62}},
    {"f5", "\x1b[15~", {0, 63}},
    {"f6", "\x1b[17~", {0, 64}},
    {"f9", "\x1b[20~", {0, 67}},
    {"f10", "\x1b[21~", {0, 68}},
    {"console f1", "\x1b[[A", {0, 59}},
    {"console f5", "\x1b[[E", {0, 63}},
    {"home tilde", "\x1b[1~", {0, 71}},
    {"home csi", "\x1b[H", {0, 71}},
    {"home ss3", "\x1bOH", {0, 71}},
    {"home rxvt", "\x1b[7~", {0, 71}},
    {"end tilde", "\x1b[4~", {0, 79}},
    {"end csi", "\x1b[F", {0, 79}},
    {"end ss3", "\x1bOF", {0, 79}},
    {"end rxvt", "\x1b[8~", {0, 79}},
    {"page down", "\x1b[6~", {0, 81}},
    {"lone esc", "\x1b", {27}},
    {"esc then letter", "\x1bx", {27, 120}},
    {"two escs", "\x1b\x1b", {27, 27}},
    {"esc before arrow", "\x1b\x1b[A", {27, 0, 72}},
    {"unknown tilde swallowed", "\x1b[99~q", {113}},
    {"unknown final swallowed", "\x1b[Zq", {113}},
    {"private reply swallowed", "\x1b[?1;2cq", {113}},
    {"unknown ss3 swallowed", "\x1bOzq", {113}},
    {"unknown console key", "\x1b[[Zq", {113}},
    {"sequence cut by a control", "\x1b[1\rx", {13, 120}},
    {"sequence cut off at the end", "\x1b[12", {}},
    {"overlong sequence swallowed", "\x1b[" + std::string(40, '1') + "~z", {122}},
    {"overlong home swallowed", "\x1b[1" + std::string(40, ';') + "~z", {122}},
    {"overlong arrow swallowed", "\x1b[" + std::string(40, ';') + "Az", {122}},
    {"overlong with late parameters swallowed", "\x1b[" + std::string(40, ';') + "!6~z", {122}},
    {"keys around an arrow", "a\x1b[Bb", {97, 0, 80, 98}},
    {"utf-8 bytes pass as cp437", "\xc3\xa9", {0xc3, 0xa9}},
};

// A broken character loses only its lead byte: after 0xc3 the ( is decoded afresh as 40. The euro
// literal is in two pieces because a b straight after \xac would be read as another hex digit.
const std::vector<KeyCase> kUtf8Cases = {
    {"ascii", "Az", {65, 122}},
    {"e acute", "\xc3\xa9", {0x82}},
    {"box drawing", "\xe2\x94\x80", {0xc4}},
    {"euro refused", "a\xe2\x82\xac" "b", {97, 98}},
    {"emoji refused", "\xf0\x9f\x98\x80x", {120}},
    {"control picture refused", "\xe2\x98\xbax", {120}},
    {"stray continuation dropped", "\xa9x", {120}},
    {"broken character", "\xc3(", {40}},
    {"cut off character", "x\xe2\x94", {120}},
    {"arrow still decoded", "\x1b[A\xc3\xa9", {0, 72, 0x82}},
};

// Every case gives the same keys whole, split at every position, and byte by byte.
void CheckSplits(const KeyCase& c, bool utf8) {
  EXPECT_EQ(DecodeChunks({c.Bytes}, utf8), c.Expected) << c.Name << " whole";
  // Starts at 1 and stops before the end so both parts hold at least one byte; a one-byte case has
  // no splits.
  for (size_t at = 1; at < c.Bytes.size(); ++at) {
    EXPECT_EQ(DecodeChunks({c.Bytes.substr(0, at), c.Bytes.substr(at)}, utf8), c.Expected)
        << c.Name << " split at " << at;
  }
  std::vector<std::string> bytes;
  for (char ch : c.Bytes) bytes.emplace_back(1, ch);
  EXPECT_EQ(DecodeChunks(bytes, utf8), c.Expected) << c.Name << " byte by byte";
}

TEST(KeyDecoder, RemoteBytesInAnyChunks) {
  for (const KeyCase& c : kRemoteCases) CheckSplits(c, false);
}

TEST(KeyDecoder, Utf8TextInAnyChunks) {
  for (const KeyCase& c : kUtf8Cases) CheckSplits(c, true);
}

TEST(KeyDecoder, EscapeWaitsForMoreUntilExpired) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next().Kind, KeyKind::Partial);
  decoder.Feed("[");
  // Partial consumed nothing, so the ESC is still pending and the three feeds build one sequence.
  EXPECT_EQ(decoder.Next().Kind, KeyKind::Partial);
  decoder.Feed("C");
  const KeyEvent arrow = decoder.Next();
  EXPECT_EQ(arrow.Kind, KeyKind::Extended);
  EXPECT_EQ(arrow.Code, ScanRight);
  EXPECT_EQ(decoder.Next().Kind, KeyKind::None);

  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next().Kind, KeyKind::Partial);
  const KeyEvent esc = decoder.Expire();
  EXPECT_EQ(esc.Kind, KeyKind::Char);
  EXPECT_EQ(esc.Code, 27);
  // Were the ESC still pending, the bytes fed next would join it and decode as an Up arrow.
  EXPECT_FALSE(decoder.HasPending());
  decoder.Feed("[A");  // arrives after the wait: plain keys now
  EXPECT_EQ(decoder.Next().Code, '[');
  EXPECT_EQ(decoder.Next().Code, 'A');
}

TEST(KeyDecoder, OverlongSequenceCutOffLeavesLaterKeysAlone) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(40, '2'));
  // The 42 bytes are already dropped; Partial now means the decoder is still discarding up to a
  // final byte.
  EXPECT_EQ(decoder.Next().Kind, KeyKind::Partial);
  EXPECT_EQ(decoder.Expire().Kind, KeyKind::None);
  decoder.Feed("a");  // a final byte, but the sequence was given up at the wait
  const KeyEvent key = decoder.Next();
  EXPECT_EQ(key.Kind, KeyKind::Char);
  EXPECT_EQ(key.Code, 'a');
}

TEST(KeyDecoder, LfLongAfterCrIsStillTheSameEnter) {
  KeyDecoder decoder;
  decoder.Feed("\r");
  EXPECT_EQ(decoder.Next().Code, 13);
  EXPECT_EQ(decoder.Next().Kind, KeyKind::None);
  decoder.Feed("\n");
  // The mark left by the CR has no time limit and outlasts an empty Next. This LF uses it up, so
  // the one after it is an Enter of its own.
  EXPECT_EQ(decoder.Next().Kind, KeyKind::None);
  decoder.Feed("\n");
  EXPECT_EQ(decoder.Next().Code, 13);
}

}  // namespace
