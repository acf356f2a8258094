// Turning ventrel-eval's UTF-8 input into the UTF-16 text of one Calc in a single pass, and
// finding a position's line and column in the input again for error messages.
#include "cli/CalcText.h"

#include "cli/Utf8.h"
#include "engine/Parser.h"

#include <cstring>

namespace {

constexpr uint64_t ones = 0x0101010101010101ULL;
constexpr uint64_t highs = 0x8080808080808080ULL;

// The high bit of each byte of the eight that is non-ASCII, an LF or a CR. Bytes above the
// first such byte may be marked falsely (a borrow runs upwards), so only the lowest mark
// counts: on a little-endian load it is the first byte in the text that needs care.
inline uint64_t needsCare(uint64_t block) {
  const uint64_t lf = block ^ (ones * '\n');
  const uint64_t cr = block ^ (ones * '\r');
  return (block | ((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs;
}

// Index of the first byte of block (as laid out in memory) that needs care; 8 when none does.
inline int firstCare(uint64_t block) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const uint64_t marks = needsCare(block);
  return marks ? __builtin_ctzll(marks) / 8 : 8;
#else
  return needsCare(block) ? 0 : 8;  // the slow path finds the byte
#endif
}

}  // namespace

bool decodeCalcText(const char* data, size_t size, CalcText& text, size_t& badOffset) {
  // UTF-16 never needs more units than UTF-8 has bytes, so a unit written at d never passes
  // the byte read at i: the eight units of a block always fit.
  text.m_units.reset(new char16_t[size ? size : 1]);
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  char16_t* const first = text.m_units.get();
  char16_t* d = first;
  size_t i = 0;
  while (i < size) {
    // Mostly digits: widen eight bytes at a time, up to the first one that needs a closer
    // look; the units written past it are overwritten next.
    while (i + 8 <= size) {
      uint64_t block;
      std::memcpy(&block, s + i, 8);
      for (int k = 0; k < 8; ++k) d[k] = s[i + k];
      const int clean = firstCare(block);
      d += clean;
      i += size_t(clean);
      if (clean < 8) break;
    }
    if (i >= size) break;
    uint32_t c = s[i];
    size_t n = 1;
    if (c >= 0x80) {
      n = decodeUtf8Sequence(s + i, size - i, c);
      if (n == 0) {
        badOffset = i;
        return false;
      }
    }
    if (Parser::IsLineBreak(c)) {
      // The break becomes "+"; the LF of a CR LF stays, as in the Calc's own text, where the
      // engine skips it. So positions equal those of the plainly decoded input.
      size_t units = 1;
      *d++ = u'+';
      if (c == '\r' && i + 1 < size && s[i + 1] == '\n') {
        *d++ = u'\n';
        ++n;
        ++units;
      }
      i += n;
      if (i == size) d -= units;  // the break at the very end only ends the last line
    } else {
      d = putUtf16(d, c);
      i += n;
    }
  }
  text.m_size = size_t(d - first);
  return true;
}

LineColumn lineColumnAt(const char* data, size_t size, int64_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  LineColumn result;
  int64_t unit = 0;  // position in the Calc text of the character at s[i]
  for (size_t i = 0; i < size && unit < pos;) {
    uint32_t c = s[i];
    size_t n = 1;
    if (c >= 0x80) {
      n = decodeUtf8Sequence(s + i, size - i, c);
      if (n == 0) break;  // not reached for input that decoded
    }
    if (Parser::IsLineBreak(c)) {
      if (c == '\r' && i + 1 < size && s[i + 1] == '\n') {
        ++n;
        ++unit;
      }
      ++result.line;
      result.column = 1;
    } else {
      ++result.column;
    }
    unit += c >= 0x10000 ? 2 : 1;
    i += n;
  }
  return result;
}
