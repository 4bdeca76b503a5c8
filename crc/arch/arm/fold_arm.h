// aarch64 kernels, each in a file of its own built for its instruction set, and the capability
// checks that decide which of them may run: each names what the hardware capability word
// (AT_HWCAP) lacks for the kernel, and is empty where it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crc/crc_registers.h"

std::string_view arm_missing_pmull(std::uint64_t hwcap);       // PMULL, with Advanced SIMD
std::string_view arm_missing_pmull_eor3(std::uint64_t hwcap);  // and EOR3 (SHA3)
std::string_view arm_missing_pmull();                          // the same for this machine
std::string_view arm_missing_pmull_eor3();

CrcRegisters crc_fold_pmull(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_pmull_eor3(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
