// The one rule for line breaks in a Calc's text, shared by the Calc editor and ventrel-eval.
#include "engine/Parser.h"

namespace Parser {

size_t LineBreakLength(const char16_t* S, size_t N, size_t I) {
  if (I >= N || !IsLineBreak(S[I])) return 0;
  return (S[I] == u'\r' && I + 1 < N && S[I + 1] == u'\n') ? 2 : 1;
}

String NormalizeLineBreaks(const String& Text) {
  String Out;
  Out.reserve(Text.size());
  const size_t N = Text.size();
  for (size_t I = 0; I < N;) {
    if (const size_t Len = LineBreakLength(Text.data(), N, I)) {
      Out += u'\n';
      I += Len;
    } else {
      Out += Text[I++];
    }
  }
  return Out;
}

}  // namespace Parser
