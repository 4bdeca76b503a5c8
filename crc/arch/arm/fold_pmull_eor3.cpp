// The 128-bit kernel with PMULL and the SHA3 extension's three-way EOR.
#include "crc/arch/arm/fold_arm.h"
#include "crc/arch/arm/fold_pmull_body.h"

CrcRegisters crc_fold_pmull_eor3(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  return fold_pmull(registers, data, length);
}
