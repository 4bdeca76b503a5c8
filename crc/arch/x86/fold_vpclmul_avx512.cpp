// The 512-bit kernel: one fold modulo P48 = P16*P32 for both CRCs.
#include "crc/arch/x86/fold_avx512_body.h"
#include "crc/arch/x86/fold_x86.h"

namespace {

constexpr FoldConstants FOLD_P48[1] = {fold_constants(crc_fold::P48)};

}  // namespace

CrcRegisters crc_fold_vpclmul_avx512(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length < SHORT_INPUT) return crc_update_slicing(registers, data, length);
  __m128i lane[1] = {inject_p48(registers)};
  fold_all(FOLD_P48, lane, data, length);
  return finish_lane(lane[0]);
}
