// x86-64 kernels, each in a file of its own built for its instruction set, and the feature checks
// that decide which of them may run: each names what the processor (CPUID) or the operating system
// (XCR0) lacks for the kernel, and is empty where it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crc/crc_registers.h"

std::string_view x86_missing_pclmul();          // PCLMULQDQ, SSE4.1
std::string_view x86_missing_pclmul_avx();      // and AVX, with the OS saving YMM state
std::string_view x86_missing_vpclmul_avx2();    // VPCLMULQDQ and AVX2, with the OS saving YMM state
std::string_view x86_missing_vpclmul_avx512();  // and AVX-512 F/BW/VL, with the OS saving opmask and ZMM state

CrcRegisters crc_fold_pclmul(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_pclmul_avx(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_vpclmul_avx2(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_vpclmul_avx512(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
