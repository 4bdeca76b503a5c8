// What every x86 fold kernel shares: the 128-bit fold step, the entry of the running registers and
// the hand-over to the table kernel at the end. Internal linkage only, so each kernel's file builds
// its own copy with its own instruction set; for the same reason no library templates are used here.
#pragma once

#include <immintrin.h>

#include "crc/crc_portable.h"
#include "crc/fold_constants.h"

namespace {

// Below this many bytes the table kernel is quicker than entering and leaving the fold.
constexpr std::size_t SHORT_INPUT = 32;

inline __m128i fold_pair_128(crc_fold::FoldPair k) {
  return _mm_set_epi64x(static_cast<long long>(k.hi), static_cast<long long>(k.lo));
}

inline __m128i load_128(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// v moved forward by the distance of k, plus next.
inline __m128i fold_128(__m128i v, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11)), next);
}

// The value to XOR into the first lane of a fold modulo P48 so that it carries both registers.
inline __m128i inject_p48(CrcRegisters r) {
  const __m128i c16 = _mm_cvtsi64_si128(static_cast<long long>(crc_fold::INJECT16));
  const __m128i c32 = _mm_cvtsi64_si128(static_cast<long long>(crc_fold::INJECT32));
  return _mm_xor_si128(_mm_clmulepi64_si128(_mm_cvtsi32_si128(r.crc16), c16, 0x00),
                       _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(r.crc32)), c32, 0x00));
}

using crc_fold::SHIFT_TABLE;

// Folds the last 1 to 15 bytes into the lane. The lane's bytes followed by the tail's t bytes are
// A * x^128 + B, with A the lane's first t bytes and B its other 16 - t bytes followed by the tail,
// which are the 16 bytes ending at end (there are always 16 bytes before end).
inline __m128i fold_tail(__m128i lane, __m128i k128, const std::uint8_t* end, std::size_t t) {
  const __m128i up = load_128(SHIFT_TABLE.bytes + t);         // by 16 - t bytes
  const __m128i down = load_128(SHIFT_TABLE.bytes + 16 + t);  // by t bytes; 0x80 in the top t bytes
  const __m128i a = _mm_shuffle_epi8(lane, up);
  const __m128i b = _mm_blendv_epi8(_mm_shuffle_epi8(lane, down), load_128(end - 16), down);
  return fold_128(a, k128, b);
}

// The lane is congruent to everything folded so far modulo both polynomials, so the CRCs of its
// 16 bytes from zero registers are the registers.
inline CrcRegisters finish_lane(__m128i lane) {
  std::uint8_t bytes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lane);
  return crc_update_slicing({0, 0}, bytes, 16);
}

inline CrcRegisters finish_p48(__m128i lane, __m128i k128, const std::uint8_t* tail, std::size_t tail_length) {
  if (tail_length != 0) lane = fold_tail(lane, k128, tail + tail_length, tail_length);
  return finish_lane(lane);
}

}  // namespace
