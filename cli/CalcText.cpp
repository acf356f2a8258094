#include "cli/CalcText.h"

#include "cli/Utf8.h"
#include "engine/Parser.h"

#include <cstring>

namespace {

constexpr uint64_t ones = 0x0101010101010101ULL;
constexpr uint64_t highs = 0x8080808080808080ULL;

// True when one of the eight bytes is non-ASCII, an LF or a CR.
inline bool needsCare(uint64_t block) {
  const uint64_t lf = block ^ (ones * '\n');
  const uint64_t cr = block ^ (ones * '\r');
  return ((block | ((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) != 0;
}

}  // namespace

bool decodeCalcText(const char* data, size_t size, std::u16string& text, size_t& badOffset) {
  text.resize(size);  // UTF-16 never needs more units than UTF-8 has bytes
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  char16_t* const first = text.data();
  char16_t* d = first;
  size_t i = 0;
  size_t lastBreak = 0;  // units written for the break that ends the input, if it does
  while (i < size) {
    // Mostly digits: copy eight bytes at a time while none needs a closer look.
    while (i + 8 <= size) {
      uint64_t block;
      std::memcpy(&block, s + i, 8);
      if (needsCare(block)) break;
      for (int k = 0; k < 8; ++k) d[k] = s[i + k];
      d += 8;
      i += 8;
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
      *d++ = u'+';
      lastBreak = 1;
      if (c == '\r' && i + 1 < size && s[i + 1] == '\n') {
        *d++ = u'\n';
        ++n;
        lastBreak = 2;
      }
      i += n;
      if (i == size) d -= lastBreak;  // the break at the very end only ends the last line
    } else {
      d = putUtf16(d, c);
      i += n;
    }
  }
  text.resize(size_t(d - first));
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
