#pragma once

#include <cstddef>
#include <string>

// Strict UTF-8 to UTF-16: overlong forms, encoded surrogates and code points past U+10FFFF
// are refused. On failure returns false and sets badOffset to the first byte that does not
// decode; out is then unspecified.
bool decodeUtf8(const char* data, size_t size, std::u16string& out, size_t& badOffset);

// Appends the UTF-8 form of text; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string& out, const std::u16string& text);
