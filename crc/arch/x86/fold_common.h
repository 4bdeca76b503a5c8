// What every x86 fold kernel shares: the 128-bit fold step, the entry of the running registers and
// the hand-over to the table kernel at the end. Internal linkage only, so each kernel's file builds
// its own copy with its own instruction set.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "crc/crc_portable.h"
#include "crc/fold_constants.h"

namespace {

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

// The lane is congruent to everything folded so far modulo both polynomials, so the CRCs of its
// 16 bytes from zero registers are the registers; the last tail bytes follow the same way.
inline CrcRegisters finish_p48(__m128i lane, const std::uint8_t* tail, std::size_t tail_length) {
  std::uint8_t bytes[32];  // the lane and at most 15 tail bytes
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lane);
  std::memcpy(bytes + 16, tail, tail_length);
  return crc_update_slicing({0, 0}, bytes, 16 + tail_length);
}

}  // namespace
