// The interchangeable engines behind update_crcs, and the once-per-run choice among them.
// Internal to crc/ and its tests and benchmarks; the programs see only crc_engine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crc/crc_registers.h"

// Roughly from slowest to fastest; prepare_crc_kernels holds the order of preference.
enum class CrcKernel : std::uint8_t {
  bytewise,             // one lookup per byte and CRC: the reference
  slicing,              // table lookups: slicing by 16, and a 48-bit fold in four lanes for long input
  pclmul,               // 128-bit carry-less multiply (PCLMULQDQ, SSE4.1)
  pclmul_avx,           // the same in the AVX encoding
  vpclmul_avx2,         // 256-bit (VPCLMULQDQ, AVX2)
  vpclmul_avx512_dual,  // 512-bit, two interleaved folds, one per polynomial (for comparison)
  vpclmul_avx512,       // 512-bit (VPCLMULQDQ, AVX-512), one fold modulo P16*P32
  pmull,                // aarch64: 128-bit carry-less multiply (PMULL, PMULL2)
  pmull_eor3,           // the same, with the SHA3 extension's three-way EOR
};

inline constexpr CrcKernel ALL_CRC_KERNELS[] = {
    CrcKernel::bytewise,       CrcKernel::slicing,      CrcKernel::pclmul,
    CrcKernel::pclmul_avx,     CrcKernel::vpclmul_avx2, CrcKernel::vpclmul_avx512_dual,
    CrcKernel::vpclmul_avx512, CrcKernel::pmull,        CrcKernel::pmull_eor3,
};

std::string_view crc_kernel_name(CrcKernel kernel);

// Derives the kernels' tables from the two byte-wise tables, reads the processor's features and
// selects the fastest kernel it supports. Called by build_crc_tables.
void prepare_crc_kernels(std::span<const std::uint16_t, 256> crc16_row, std::span<const std::uint32_t, 256> crc32_row);

// True when this processor and its operating system can run the kernel.
bool crc_kernel_supported(CrcKernel kernel);

// Makes update_crcs use the kernel; false (and no change) when it is not supported. For tests and
// benchmarks; a later prepare_crc_kernels selects afresh.
bool select_crc_kernel(CrcKernel kernel);
CrcKernel selected_crc_kernel();

// Folds data into the registers with the given (supported) kernel or with the selected one.
CrcRegisters run_crc_kernel(CrcKernel kernel, CrcRegisters registers, std::span<const std::uint8_t> data);
CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data);
