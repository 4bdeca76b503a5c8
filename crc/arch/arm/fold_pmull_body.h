// 128-bit carry-less multiplication on aarch64 (PMULL, PMULL2): eight lanes in flight, one fold
// modulo P48 for both CRCs. Included by two files: one built for PMULL alone, one for PMULL with
// SHA3, whose EOR3 joins both products and the next block in one instruction. Internal linkage
// only, so each file builds its own copy with its own instruction set.
#pragma once

#include <arm_neon.h>

#include <bit>

#include "crc/crc_portable.h"
#include "crc/fold_constants.h"

// A lane holds 16 message bytes in load order, as the constants expect.
static_assert(std::endian::native == std::endian::little);

namespace {

// Below this many bytes the table kernel is quicker than entering and leaving the fold.
constexpr std::size_t SHORT_INPUT = 32;

constexpr crc_fold::FoldPair K1024 = crc_fold::fold_pair(1024, crc_fold::P48);
constexpr crc_fold::FoldPair K128 = crc_fold::fold_pair(128, crc_fold::P48);
constexpr crc_fold::MergeConstants MERGE = crc_fold::merge_constants(crc_fold::P48);

inline poly64x2_t fold_pair_128(crc_fold::FoldPair k) { return vcombine_p64(vcreate_p64(k.lo), vcreate_p64(k.hi)); }

inline uint8x16_t load_128(const std::uint8_t* p) { return vld1q_u8(p); }

inline uint8x16_t xor3(uint8x16_t a, uint8x16_t b, uint8x16_t c) {
#if defined(__ARM_FEATURE_SHA3)
  return veor3q_u8(a, b, c);
#else
  return veorq_u8(veorq_u8(a, b), c);
#endif
}

// v moved forward by the distance of k, plus next.
inline uint8x16_t fold_128(uint8x16_t v, poly64x2_t k, uint8x16_t next) {
  const poly64x2_t p = vreinterpretq_p64_u8(v);
  const poly128_t lo = vmull_p64(vgetq_lane_p64(p, 0), vgetq_lane_p64(k, 0));
  const poly128_t hi = vmull_high_p64(p, k);
  return xor3(vreinterpretq_u8_p128(lo), vreinterpretq_u8_p128(hi), next);
}

// The value to XOR into the first lane of a fold modulo P48 so that it carries both registers.
inline uint8x16_t inject_p48(CrcRegisters r) {
  const poly128_t c16 = vmull_p64(static_cast<poly64_t>(r.crc16), static_cast<poly64_t>(crc_fold::INJECT16));
  const poly128_t c32 = vmull_p64(static_cast<poly64_t>(r.crc32), static_cast<poly64_t>(crc_fold::INJECT32));
  return veorq_u8(vreinterpretq_u8_p128(c16), vreinterpretq_u8_p128(c32));
}

// Folds the last 1 to 15 bytes into the lane. The lane's bytes followed by the tail's t bytes are
// A * x^128 + B, with A the lane's first t bytes and B its other 16 - t bytes followed by the tail,
// which are the 16 bytes ending at end (there are always 16 bytes before end).
inline uint8x16_t fold_tail(uint8x16_t lane, poly64x2_t k128, const std::uint8_t* end, std::size_t t) {
  const uint8x16_t up = load_128(crc_fold::SHIFT_TABLE.bytes + t);         // by 16 - t bytes
  const uint8x16_t down = load_128(crc_fold::SHIFT_TABLE.bytes + 16 + t);  // by t bytes; 0x80 in the top t bytes
  const uint8x16_t a = vqtbl1q_u8(lane, up);
  const uint8x16_t from_tail = vcltzq_s8(vreinterpretq_s8_u8(down));
  const uint8x16_t b = vbslq_u8(from_tail, load_128(end - 16), vqtbl1q_u8(lane, down));
  return fold_128(a, k128, b);
}

inline CrcRegisters fold_pmull(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < SHORT_INPUT) return crc_update_slicing(registers, data, length);
  const poly64x2_t k128 = fold_pair_128(K128);
  uint8x16_t x;
  if (length >= 128) {
    // Unrolled, so that the accumulators live in registers.
    uint8x16_t a[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) a[i] = load_128(data + 16 * i);
    a[0] = veorq_u8(a[0], inject_p48(registers));
    data += 128;
    length -= 128;
    const poly64x2_t k1024 = fold_pair_128(K1024);
    for (; length >= 128; data += 128, length -= 128) {
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) a[i] = fold_128(a[i], k1024, load_128(data + 16 * i));
    }
    x = a[7];
#pragma GCC unroll 7
    for (int i = 0; i < 7; ++i) x = fold_128(a[i], fold_pair_128(MERGE.k[i]), x);
  } else {
    x = veorq_u8(load_128(data), inject_p48(registers));
    data += 16;
    length -= 16;
  }
  for (; length >= 16; data += 16, length -= 16) x = fold_128(x, k128, load_128(data));
  if (length != 0) x = fold_tail(x, k128, data + length, length);
  // The lane is congruent to everything folded so far modulo both polynomials, so the CRCs of its
  // 16 bytes from zero registers are the registers.
  std::uint8_t bytes[16];
  vst1q_u8(bytes, x);
  return crc_update_slicing({0, 0}, bytes, 16);
}

}  // namespace
