// 512-bit carry-less multiplication (VPCLMULQDQ on ZMM): four vectors of four lanes in flight,
// for any number of interleaved folds over the same loads, each modulo its own polynomial.
// Included by the kernel, which folds once modulo P48 = P16*P32 for both CRCs, and by the
// benchmark's variant, which folds twice (modulo P32 and modulo P16) to compare the two methods.
#pragma once

#include "crc/arch/x86/fold_common.h"

namespace {

using crc_fold::fold_pair;
using crc_fold::FoldPair;

// Vectors in flight in the main loop.
constexpr int ACCUMULATORS = 4;
constexpr std::size_t STRIDE = 64 * ACCUMULATORS;

struct FoldConstants {
  FoldPair stride;                   // one turn of the main loop
  FoldPair merge[ACCUMULATORS - 1];  // vector i forward to the last one: 512 * (ACCUMULATORS-1-i) bits
  FoldPair k512, k384, k256, k128;
};

consteval FoldConstants fold_constants(std::uint64_t p) {
  FoldConstants c{};
  c.stride = fold_pair(8 * STRIDE, p);
  for (int i = 0; i < ACCUMULATORS - 1; ++i) c.merge[i] = fold_pair(512 * (ACCUMULATORS - 1 - i), p);
  c.k512 = fold_pair(512, p);
  c.k384 = fold_pair(384, p);
  c.k256 = fold_pair(256, p);
  c.k128 = fold_pair(128, p);
  return c;
}

// Built element by element, and lanes taken out with the masked forms: GCC 12 warns about the
// undefined operand inside the plain broadcast and extract intrinsics.
inline __m512i broadcast(FoldPair k) {
  const auto lo = static_cast<long long>(k.lo);
  const auto hi = static_cast<long long>(k.hi);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// Lane 0 moves by 384 bits, lane 1 by 256, lane 2 by 128; lane 3 is multiplied by zero.
inline __m512i lane_distances(const FoldConstants& c) {
  auto q = [](std::uint64_t v) { return static_cast<long long>(v); };
  return _mm512_set_epi64(0, 0, q(c.k128.hi), q(c.k128.lo), q(c.k256.hi), q(c.k256.lo), q(c.k384.hi), q(c.k384.lo));
}

inline __m512i load_512(const std::uint8_t* p) { return _mm512_loadu_si512(p); }

inline __m512i fold_512(__m512i v, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00), _mm512_clmulepi64_epi128(v, k, 0x11), next,
                                   0x96);
}

// The four lanes of z folded into one.
inline __m128i reduce_lanes(__m512i z, const FoldConstants& c) {
  const __m512i t = fold_512(z, lane_distances(c), _mm512_maskz_mov_epi64(0xC0, z));
  const __m256i y =
      _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, t, 0), _mm512_maskz_extracti64x4_epi64(0xF, t, 1));
  return _mm_xor_si128(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
}

// Folds length (at least 16) bytes. lane[f] holds the value to XOR into the first block of fold f
// on entry and the folded lane on return.
template <int FOLDS>
void fold_all(const FoldConstants (&c)[FOLDS], __m128i (&lane)[FOLDS], const std::uint8_t* data, std::size_t length) {
  if (length >= 64) {
    __m512i z[FOLDS];
    if (length >= STRIDE) {
      __m512i a[FOLDS][ACCUMULATORS];
      for (int i = 0; i < ACCUMULATORS; ++i) {
        const __m512i d = load_512(data + 64 * i);
        for (int f = 0; f < FOLDS; ++f) a[f][i] = d;
      }
      for (int f = 0; f < FOLDS; ++f) a[f][0] = _mm512_xor_si512(a[f][0], _mm512_zextsi128_si512(lane[f]));
      data += STRIDE;
      length -= STRIDE;
      __m512i k[FOLDS];
      for (int f = 0; f < FOLDS; ++f) k[f] = broadcast(c[f].stride);
      for (; length >= STRIDE; data += STRIDE, length -= STRIDE) {
        for (int i = 0; i < ACCUMULATORS; ++i) {
          const __m512i d = load_512(data + 64 * i);
          for (int f = 0; f < FOLDS; ++f) a[f][i] = fold_512(a[f][i], k[f], d);
        }
      }
      for (int f = 0; f < FOLDS; ++f) {
        __m512i m = a[f][ACCUMULATORS - 1];
        for (int i = 0; i < ACCUMULATORS - 1; ++i) m = fold_512(a[f][i], broadcast(c[f].merge[i]), m);
        z[f] = m;
      }
    } else {
      const __m512i d = load_512(data);
      for (int f = 0; f < FOLDS; ++f) z[f] = _mm512_xor_si512(d, _mm512_zextsi128_si512(lane[f]));
      data += 64;
      length -= 64;
    }
    for (; length >= 64; data += 64, length -= 64) {
      const __m512i d = load_512(data);
      for (int f = 0; f < FOLDS; ++f) z[f] = fold_512(z[f], broadcast(c[f].k512), d);
    }
    for (int f = 0; f < FOLDS; ++f) lane[f] = reduce_lanes(z[f], c[f]);
  } else {
    const __m128i d = load_128(data);
    for (int f = 0; f < FOLDS; ++f) lane[f] = _mm_xor_si128(d, lane[f]);
    data += 16;
    length -= 16;
  }
  for (; length >= 16; data += 16, length -= 16) {
    const __m128i d = load_128(data);
    for (int f = 0; f < FOLDS; ++f) lane[f] = fold_128(lane[f], fold_pair_128(c[f].k128), d);
  }
  if (length != 0)
    for (int f = 0; f < FOLDS; ++f) lane[f] = fold_tail(lane[f], fold_pair_128(c[f].k128), data + length, length);
}

}  // namespace
