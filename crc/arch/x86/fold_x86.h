// x86-64 kernels, each in a file of its own built for its instruction set, and the feature check
// that decides which of them may run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc_registers.h"

struct X86Features {
  bool pclmul;          // PCLMULQDQ and SSE4.1
  bool pclmul_avx;      // and AVX, with the OS saving YMM state
  bool vpclmul_avx2;    // VPCLMULQDQ and AVX2, with the OS saving YMM state
  bool vpclmul_avx512;  // VPCLMULQDQ, AVX-512 F/VL/BW, with the OS saving ZMM and opmask state
};

X86Features detect_x86_features();

CrcRegisters crc_fold_pclmul(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_pclmul_avx(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_vpclmul_avx2(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_vpclmul_avx512(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_fold_vpclmul_avx512_dual(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
