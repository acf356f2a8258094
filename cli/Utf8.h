// Strict UTF-8 decoding to UTF-16 and encoding back, for ventrel-eval's input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes one multi-byte UTF-8 sequence starting at s (s[0] >= 0x80), with avail bytes left.
// Strict: overlong forms, encoded surrogates and code points past U+10FFFF are refused.
// Returns the sequence's length, or 0 when it is invalid.
inline size_t decodeUtf8Sequence(const unsigned char* s, size_t avail, uint32_t& c) {
  size_t n;
  const unsigned char b = s[0];
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (avail < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[k] & 0x3F);
  }
  const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return n;
}

// Writes c as one or two UTF-16 units; returns the position after them.
inline char16_t* putUtf16(char16_t* d, uint32_t c) {
  if (c < 0x10000) {
    *d++ = char16_t(c);
  } else {
    c -= 0x10000;
    *d++ = char16_t(0xD800 + (c >> 10));
    *d++ = char16_t(0xDC00 + (c & 0x3FF));
  }
  return d;
}

// Strict UTF-8 to UTF-16. On failure returns false and sets badOffset to the first byte that
// does not decode; out is then unspecified.
bool decodeUtf8(const char* data, size_t size, std::u16string& out, size_t& badOffset);

// Appends the UTF-8 form of text; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string& out, const std::u16string& text);
