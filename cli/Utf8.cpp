#include "cli/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void appendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool decodeUtf8(const char* data, size_t size, std::u16string& out, size_t& badOffset) {
  // UTF-16 never needs more units than UTF-8 has bytes, so one allocation is enough.
  out.resize(size);
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  char16_t* d = out.data();
  size_t i = 0;
  while (i < size) {
    // Input is mostly ASCII: copy eight bytes at a time while none has its high bit set.
    while (i + 8 <= size) {
      uint64_t block;
      std::memcpy(&block, s + i, 8);
      if (block & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) d[k] = s[i + k];
      d += 8;
      i += 8;
    }
    if (i >= size) break;
    const unsigned char b = s[i];
    if (b < 0x80) {
      *d++ = b;
      ++i;
      continue;
    }
    uint32_t c;
    size_t n;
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
      badOffset = i;
      return false;
    }
    if (i + n > size) {
      badOffset = i;
      return false;
    }
    for (size_t k = 1; k < n; ++k) {
      if (!isContinuation(s[i + k])) {
        badOffset = i;
        return false;
      }
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      badOffset = i;
      return false;
    }
    if (c < 0x10000) {
      *d++ = char16_t(c);
    } else {
      c -= 0x10000;
      *d++ = char16_t(0xD800 + (c >> 10));
      *d++ = char16_t(0xDC00 + (c & 0x3FF));
    }
    i += n;
  }
  out.resize(size_t(d - out.data()));
  return true;
}

void appendUtf8(std::string& out, const std::u16string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      appendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      appendCodePoint(out, 0xFFFD);
    } else {
      appendCodePoint(out, c);
    }
  }
}
