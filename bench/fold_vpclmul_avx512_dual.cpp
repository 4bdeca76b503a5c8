#include "bench/fold_vpclmul_avx512_dual.h"

#include "crc/arch/x86/fold_avx512_body.h"
#include "crc/arch/x86/fold_x86.h"

namespace {

constexpr FoldConstants FOLD_P32_P16[2] = {fold_constants(crc_fold::P32), fold_constants(crc_fold::P16)};

// Twice the multiplications of the single fold; it measured about half as fast.
CrcRegisters crc_fold_vpclmul_avx512_dual(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < SHORT_INPUT) return crc_update_slicing(registers, data, length);
  // A plain CRC fold takes its register XORed into the first bytes.
  __m128i lane[2] = {_mm_cvtsi32_si128(static_cast<int>(registers.crc32)), _mm_cvtsi32_si128(registers.crc16)};
  fold_all(FOLD_P32_P16, lane, data, length);
  return {finish_lane(lane[1]).crc16, finish_lane(lane[0]).crc32};
}

}  // namespace

const CrcKernel VPCLMUL_AVX512_DUAL = {"vpclmul_avx512_dual", crc_fold_vpclmul_avx512_dual, x86_missing_vpclmul_avx512};
