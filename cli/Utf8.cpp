// Strict UTF-8 decoding to UTF-16 and encoding back, for ventrel-eval's input and output.
#include "cli/Utf8.h"

#include <cstdint>

namespace {

// Encodes one code point as one to four bytes, with the length chosen by range; e.g. U+20AC is
// below 0x10000 and gives 0xE2 0x82 0xAC. appendUtf8 passes only values up to U+10FFFF and never a
// lone surrogate.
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

// ASCII bytes are copied straight across, and every other lead byte goes through
// decodeUtf8Sequence. The first invalid sequence stops decoding and reports its offset. out is
// sized to the input once and trimmed to the units written, so the loop never reallocates.
bool decodeUtf8(const char* data, size_t size, std::u16string& out, size_t& badOffset) {
  // UTF-16 never needs more units than UTF-8 has bytes.
  out.resize(size);
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  char16_t* d = out.data();
  size_t i = 0;
  while (i < size) {
    if (s[i] < 0x80) {
      *d++ = s[i++];
      continue;
    }
    uint32_t c = 0;
    const size_t n = decodeUtf8Sequence(s + i, size - i, c);
    if (n == 0) {
      badOffset = i;
      return false;
    }
    d = putUtf16(d, c);
    i += n;
  }
  out.resize(size_t(d - out.data()));
  return true;
}

void appendUtf8(std::string& out, const std::u16string& text) {
  const size_t n = text.size();
  out.reserve(out.size() + n);  // exact for ASCII, which results and formulas mostly are
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      appendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      appendCodePoint(out, 0xFFFD);
    } else {
      appendCodePoint(out, c);
    }
  }
}
