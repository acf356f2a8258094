// The one rule for line breaks in a Calc's text, shared by the Calc editor and ventrel-eval.
#include "engine/Parser.h"

namespace Parser {

size_t LineBreakLength(const char16_t* S, size_t n, size_t i) {
  if (i >= n || !IsLineBreak(S[i])) return 0;
  return (S[i] == u'\r' && i + 1 < n && S[i + 1] == u'\n') ? 2 : 1;
}

String NormalizeLineBreaks(const String& Text) {
  String out;
  out.reserve(Text.size());
  const size_t n = Text.size();
  for (size_t i = 0; i < n;) {
    if (const size_t len = LineBreakLength(Text.data(), n, i)) {
      out += u'\n';
      i += len;
    } else {
      out += Text[i++];
    }
  }
  return out;
}

}  // namespace Parser
