// The 128-bit kernel in the AVX (VEX) encoding.
#include "crc/arch/x86/fold_pclmul_body.h"
#include "crc/arch/x86/fold_x86.h"

CrcRegisters crc_fold_pclmul_avx(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  return fold_pclmul(registers, data, length);
}
