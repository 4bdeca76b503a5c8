// 128-bit carry-less multiplication: eight lanes in flight, one fold modulo P48 for both CRCs.
// Included by two files: one built for SSE4.1, one for the AVX (VEX) encoding of the same
// instructions, which needs no register copies and runs faster where AVX exists.
#pragma once

#include "crc/arch/x86/fold_common.h"

namespace {

constexpr crc_fold::FoldPair K1024 = crc_fold::fold_pair(1024, crc_fold::P48);
constexpr crc_fold::FoldPair K128 = crc_fold::fold_pair(128, crc_fold::P48);

constexpr crc_fold::MergeConstants MERGE = crc_fold::merge_constants(crc_fold::P48);

inline CrcRegisters fold_pclmul(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < SHORT_INPUT) return crc_update_slicing(registers, data, length);
  const __m128i k128 = fold_pair_128(K128);
  __m128i x;
  if (length >= 128) {
    __m128i a[8];
    for (int i = 0; i < 8; ++i) a[i] = load_128(data + 16 * i);
    a[0] = _mm_xor_si128(a[0], inject_p48(registers));
    data += 128;
    length -= 128;
    const __m128i k1024 = fold_pair_128(K1024);
    for (; length >= 128; data += 128, length -= 128)
      for (int i = 0; i < 8; ++i) a[i] = fold_128(a[i], k1024, load_128(data + 16 * i));
    x = a[7];
    for (int i = 0; i < 7; ++i) x = fold_128(a[i], fold_pair_128(MERGE.k[i]), x);
  } else {
    x = _mm_xor_si128(load_128(data), inject_p48(registers));
    data += 16;
    length -= 16;
  }
  for (; length >= 16; data += 16, length -= 16) x = fold_128(x, k128, load_128(data));
  return finish_p48(x, k128, data, length);
}

}  // namespace
