// The 128-bit kernel with PMULL alone (the cryptographic extension of ARMv8.0).
#include "crc/arch/arm/fold_arm.h"
#include "crc/arch/arm/fold_pmull_body.h"

CrcRegisters crc_fold_pmull(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  return fold_pmull(registers, data, length);
}
