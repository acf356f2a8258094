#include "cli/CalcText.h"

#include <algorithm>

void joinLines(std::u16string& text, std::vector<int32_t>& lineStarts) {
  lineStarts.clear();
  lineStarts.push_back(0);
  size_t n = text.size();
  if (n >= 2 && text[n - 2] == u'\r' && text[n - 1] == u'\n')
    n -= 2;
  else if (n >= 1 && text[n - 1] == u'\n')
    n -= 1;
  text.resize(n);
  char16_t* s = text.data();
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != u'\n') continue;
    if (i > 0 && s[i - 1] == u'\r')
      s[i - 1] = u'+';
    else
      s[i] = u'+';
    lineStarts.push_back(int32_t(i + 1));
  }
}

LineColumn lineColumnAt(const std::u16string& text, const std::vector<int32_t>& lineStarts,
                        int32_t pos) {
  pos = std::clamp<int32_t>(pos, 0, int32_t(text.size()));
  // The last line starting at or before pos; the "+" of a break lies before the next start.
  const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);
  LineColumn result;
  result.line = next - lineStarts.begin();
  const int32_t start = *(next - 1);
  int64_t column = 1;
  for (int32_t i = start; i < pos; ++i) {
    const char16_t c = text[size_t(i)];
    const bool secondHalf = c >= 0xDC00 && c <= 0xDFFF && i > start &&
                            text[size_t(i) - 1] >= 0xD800 && text[size_t(i) - 1] <= 0xDBFF;
    if (!secondHalf) ++column;
  }
  result.column = column;
  return result;
}
