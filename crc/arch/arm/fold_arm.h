// aarch64 kernels, each in a file of its own built for its instruction set, and the capability
// check that decides which of them may run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc_registers.h"

struct ArmFeatures {
  bool pmull;       // PMULL/PMULL2 on 64-bit elements, with Advanced SIMD
  bool pmull_eor3;  // and EOR3 (the SHA3 extension)
};

// The kernels the hardware capability word (AT_HWCAP) allows.
ArmFeatures arm_features_from_hwcap(std::uint64_t hwcap);
ArmFeatures detect_arm_features();

CrcRegisters crc_fold_pmull(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_pmull_eor3(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
