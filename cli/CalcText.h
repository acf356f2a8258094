// The text of one Calc made from ventrel-eval's input, and where a position of it stands in
// that input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// The UTF-16 text of one Calc made from the input. Its buffer is left uninitialised until
// decoding writes it: for a big input, zero-filling it first would cost as much as decoding.
class CalcText {
 public:
  std::u16string_view view() const { return {m_units.get(), m_size}; }

 private:
  friend bool decodeCalcText(const char* data, size_t size, CalcText& text, size_t& badOffset);
  std::unique_ptr<char16_t[]> m_units;
  size_t m_size = 0;
};

// Decodes UTF-8 input into the text of one Calc in a single pass. Every line break (the
// engine's rule: LF, CR, CR LF, U+2028, U+2029) acts as "+": the break becomes "+", and of a
// CR LF the LF stays, as in the Calc's own text, where the engine skips it. So positions in
// the text equal those of the plainly decoded input. A line break at the very end only ends
// the last line and is dropped. On invalid UTF-8 returns false with the offset of the first
// bad byte.
bool decodeCalcText(const char* data, size_t size, CalcText& text, size_t& badOffset);

struct LineColumn {
  int64_t line = 1;
  int64_t column = 1;
};

// 1-based line and column of a position of the Calc text made from the (valid) input. A
// position on the "+" of a line break belongs to the line that break ends. Columns count
// characters, so a surrogate pair counts once.
LineColumn lineColumnAt(const char* data, size_t size, int64_t pos);
