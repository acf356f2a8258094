#include "cli/CalcText.h"

#include "cli/Utf8.h"

#include <cstring>

namespace {

constexpr uint64_t ones = 0x0101010101010101ULL;
constexpr uint64_t highs = 0x8080808080808080ULL;

// True when one of the eight bytes is non-ASCII or an LF.
inline bool needsCare(uint64_t block) {
  const uint64_t lf = block ^ (ones * '\n');
  return ((block | ((lf - ones) & ~lf)) & highs) != 0;
}

}  // namespace

bool decodeCalcText(const char* data, size_t size, std::u16string& text, size_t& badOffset) {
  text.resize(size);  // UTF-16 never needs more units than UTF-8 has bytes
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  char16_t* const first = text.data();
  char16_t* d = first;
  size_t i = 0;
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
    const unsigned char b = s[i];
    if (b == '\n') {
      if (d > first && d[-1] == u'\r') {
        d[-1] = u'+';
        *d++ = u'\n';
      } else {
        *d++ = u'+';
      }
      ++i;
    } else if (b < 0x80) {
      *d++ = b;
      ++i;
    } else {
      uint32_t c = 0;
      const size_t n = decodeUtf8Sequence(s + i, size - i, c);
      if (n == 0) {
        badOffset = i;
        return false;
      }
      d = putUtf16(d, c);
      i += n;
    }
  }
  // The break at the very end: "+" for an LF, "+" LF for a CR LF.
  if (size >= 1 && s[size - 1] == '\n') d -= (size >= 2 && s[size - 2] == '\r') ? 2 : 1;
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
    if (c == '\n') {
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
