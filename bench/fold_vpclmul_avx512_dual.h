// The 512-bit variant with two interleaved folds, one per polynomial, kept to compare against the
// programs' single fold modulo P16*P32. Not linked into the programs.
#pragma once

#include "crc/crc_kernels.h"

// An entry in the form of the engine's kernel table; it runs where vpclmul_avx512 runs.
extern const CrcKernel VPCLMUL_AVX512_DUAL;
