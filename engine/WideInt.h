// 64-bit by 64-bit products and 128-bit by 64-bit quotients, with the compiler's 128-bit integer
// where it has one and plain 32-bit halves elsewhere: both give the same results.
#pragma once

#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(VENTREL_NO_INT128)
#define VENTREL_HAS_INT128 1
#endif

namespace Parser {
namespace detail {

inline int LeadingZeros(uint64_t V) {
  if (V == 0) return 64;
#if defined(__GNUC__) && !defined(VENTREL_NO_INT128)
  return __builtin_clzll(V);
#else
  int N = 0;
  for (int Step = 32; Step > 0; Step /= 2)
    if (!(V >> (64 - Step))) {
      V <<= Step;
      N += Step;
    }
  return N;
#endif
}

// Hi:Lo = A * B.
inline void MulWide(uint64_t A, uint64_t B, uint64_t& Hi, uint64_t& Lo) {
#ifdef VENTREL_HAS_INT128
  __extension__ const unsigned __int128 P = static_cast<unsigned __int128>(A) * B;
  Hi = static_cast<uint64_t>(P >> 64);
  Lo = static_cast<uint64_t>(P);
#else
  const uint64_t M = 0xFFFFFFFFu;
  const uint64_t A0 = A & M, A1 = A >> 32, B0 = B & M, B1 = B >> 32;
  const uint64_t P00 = A0 * B0, P01 = A0 * B1, P10 = A1 * B0, P11 = A1 * B1;
  const uint64_t Mid = (P00 >> 32) + (P01 & M) + (P10 & M);
  Lo = (Mid << 32) | (P00 & M);
  Hi = P11 + (P01 >> 32) + (P10 >> 32) + (Mid >> 32);
#endif
}

// (Hi:Lo) / D and its remainder R; needs Hi < D.
inline uint64_t DivWide(uint64_t Hi, uint64_t Lo, uint64_t D, uint64_t& R) {
#ifdef VENTREL_HAS_INT128
  __extension__ const unsigned __int128 N = (static_cast<unsigned __int128>(Hi) << 64) | Lo;
  R = static_cast<uint64_t>(N % D);
  return static_cast<uint64_t>(N / D);
#else
  // Two steps of long division in 32-bit digits, the divisor shifted to its top bit first.
  const int S = LeadingZeros(D);
  if (S) {
    D <<= S;
    Hi = (Hi << S) | (Lo >> (64 - S));
    Lo <<= S;
  }
  const uint64_t B = uint64_t{1} << 32;
  const uint64_t D1 = D >> 32, D0 = D & 0xFFFFFFFFu;
  const uint64_t L1 = Lo >> 32, L0 = Lo & 0xFFFFFFFFu;
  uint64_t Q1 = Hi / D1, Rhat = Hi % D1;
  while (Q1 >= B || Q1 * D0 > ((Rhat << 32) | L1)) {
    --Q1;
    Rhat += D1;
    if (Rhat >= B) break;
  }
  const uint64_t U = (Hi << 32) + L1 - Q1 * D;
  uint64_t Q0 = U / D1;
  Rhat = U % D1;
  while (Q0 >= B || Q0 * D0 > ((Rhat << 32) | L0)) {
    --Q0;
    Rhat += D1;
    if (Rhat >= B) break;
  }
  R = ((U << 32) + L0 - Q0 * D) >> S;
  return (Q1 << 32) | Q0;
#endif
}

}  // namespace detail
}  // namespace Parser
