// The visit check's line search, eight bytes at a time to compare and sixteen at a
// time to find the places where a line can end in the key.
#include "door/files/line_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cassert>
#include <cstdint>
#include <cstring>

#include "door/base/helpers.h"

namespace {

// UpperStr(text) == key for a key in upper case, compared in place.
bool SameUpper(const char* text, std::string_view key) {
  for (size_t i = 0; i < key.size(); ++i)
    if (UpperChar(text[i]) != key[i]) return false;
  return true;
}

// Eight bytes with a to z taken in upper case, all at once: a byte whose low seven
// bits lie in a..z and whose top bit is clear loses 0x20.
uint64_t UpperWord(const char* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const uint64_t low = w & ~kHigh;
  const uint64_t fromA = low + kOnes * (0x80 - 'a');     // top bit set where >= 'a'
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);  // top bit set where > 'z'
  const uint64_t lower = fromA & ~pastZ & ~w & kHigh;
  return w - (lower >> 2);
}

// SameUpper for a line already known to be as long as the key, eight bytes at a
// time (the last eight overlapping the ones before).
bool SameUpperWords(const char* text, std::string_view key) {
  const size_t k = key.size();
  if (k < 8) return SameUpper(text, key);
  // The last eight first: lines of a list that differ often differ at the end.
  uint64_t want;
  std::memcpy(&want, key.data() + k - 8, sizeof want);
  if (UpperWord(text + k - 8) != want) return false;
  for (size_t i = 0; i + 8 < k; i += 8) {
    std::memcpy(&want, key.data() + i, sizeof want);
    if (UpperWord(text + i) != want) return false;
  }
  return true;
}

// What a look through a stretch of text found.
struct StretchSearch {
  bool Found = false;
  bool TextEnded = false;            // a Ctrl-Z ended the text in the stretch
  const char* Unfinished = nullptr;  // the start of the line whose LF is not in it
};

// Whether the key, ending at p (its last character), is a whole line of the text
// from lineStart to stop: it starts a line, and a LF, a CR LF, or when the text
// ends at stop (final) a lone CR or nothing follows it.
bool WholeLineAt(const char* lineStart, const char* p, const char* stop, bool final,
                 std::string_view key) {
  const char* start = p + 1 - key.size();
  if (start != lineStart && start[-1] != '\n') return false;
  const char* after = p + 1;
  if (after < stop && *after == '\n') {
  } else if (after < stop && *after == '\r') {
    if (after + 1 < stop ? after[1] != '\n' : !final) return false;
  } else if (after != stop || !final) {
    return false;
  }
  return SameUpperWords(start, key);
}

// Looks for a whole line equal to key (upper case, 1 to 254 characters, no CR at
// its end) in the text from lineStart (the start of a line) to end; last says the
// file ends there. Only where key's last character (in either case) stands before a
// CR or LF can a line end in it, and those places are found sixteen at a time where
// the processor has the instructions; a Ctrl-Z ends the text.
StretchSearch SearchStretch(const char* lineStart, const char* end, bool last, std::string_view key) {
  StretchSearch result;
  const size_t k = key.size();
  const char upper = key[k - 1];
  const char lower = upper >= 'A' && upper <= 'Z' ? char(upper - 'A' + 'a') : upper;
  const char* stop = end;
  // The first place key can end; a stretch shorter than key has none.
  const char* p = size_t(end - lineStart) >= k ? lineStart + (k - 1) : end;
  // The text ends at its first Ctrl-Z: nothing from there on is looked at.
  if (const void* z = std::memchr(lineStart, 0x1a, size_t(end - lineStart))) {
    stop = static_cast<const char*>(z);
    result.TextEnded = true;
  }
#if defined(__SSE2__)
  const __m128i vUpper = _mm_set1_epi8(upper);
  const __m128i vLower = _mm_set1_epi8(lower);
  const __m128i vCr = _mm_set1_epi8('\r');
  const __m128i vLf = _mm_set1_epi8('\n');
  // Eighteen bytes at least: a place judged here has its CR LF in the stretch.
  for (; stop - p >= 18; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(next, vCr), _mm_cmpeq_epi8(next, vLf));
    const __m128i lastChar = _mm_or_si128(_mm_cmpeq_epi8(here, vUpper), _mm_cmpeq_epi8(here, vLower));
    for (unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(ends, lastChar))); m != 0; m &= m - 1) {
      if (WholeLineAt(lineStart, p + __builtin_ctz(m), stop, false, key)) {
        result.Found = true;
        return result;
      }
    }
  }
#endif
  const bool final = result.TextEnded || last;
  for (; p < stop; ++p) {
    if ((*p == upper || *p == lower) && WholeLineAt(lineStart, p, stop, final, key)) {
      result.Found = true;
      return result;
    }
  }
  const char* lf = static_cast<const char*>(memrchr(lineStart, '\n', size_t(stop - lineStart)));
  result.Unfinished = lf ? lf + 1 : lineStart;
  return result;
}

}  // namespace

bool SameUpperLine(std::string_view line, std::string_view key) {
  return line.size() == key.size() && SameUpper(line.data(), key);
}

bool LineSearch::Takes(std::string_view key) {
  return !key.empty() && key.size() < kCarry - 1 && key.back() != '\r' &&
         key.find('\n') == std::string_view::npos;
}

LineSearch::LineSearch(std::string_view key, size_t blockSize) : key_(key), blockSize_(blockSize) {
  assert(Takes(key) && blockSize > 0 && blockSize <= kBlockSize);
}

bool LineSearch::Take(size_t n) {
  if (over_) return false;
  const bool last = n == 0;
  over_ = last;
  const char* from = block_ - carried_;
  const char* const end = block_ + n;
  if (skipping_) {
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
    if (std::memchr(from, 0x1a, size_t((lf ? lf : end) - from))) {  // the text ends in it
      over_ = true;
      return false;
    }
    if (!lf) return !over_;
    from = lf + 1;
    skipping_ = false;
  }
  const StretchSearch stretch = SearchStretch(from, end, last, key_);
  found_ = stretch.Found;
  if (found_ || stretch.TextEnded) {
    over_ = true;
    return false;
  }
  carried_ = size_t(end - stretch.Unfinished);
  if (carried_ > key_.size() + 1) {
    skipping_ = true;
    carried_ = 0;
  } else {
    std::memmove(block_ - carried_, stretch.Unfinished, carried_);
  }
  return !over_;
}
