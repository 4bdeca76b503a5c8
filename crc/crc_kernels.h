// The interchangeable kernels behind update_crcs, and the once-per-run choice among them.
// Internal to crc/ and its tests, benchmarks and fuzz targets; the programs see only crc_engine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crc/crc_registers.h"

using CrcKernelFunction = CrcRegisters (*)(CrcRegisters registers, const std::uint8_t* data, std::size_t length);

// One entry of the kernel table. The name identifies the kernel to tests, benchmarks and
// FENSUM_REQUIRE_KERNELS; missing tells what this processor or its operating system lacks to run
// it, and is empty where it runs.
struct CrcKernel {
  std::string_view name;
  CrcKernelFunction function;
  std::string_view (*missing)();
};

// Every kernel built in, slowest first: the byte-wise reference, then the table kernel, then
// those of this processor's architecture in order of preference.
std::span<const CrcKernel> crc_kernels();

// The entry of that name, or null.
const CrcKernel* find_crc_kernel(std::string_view name);

bool crc_kernel_supported(const CrcKernel& kernel);

// Selects the last supported kernel of the table. Called by build_crc_tables.
void choose_crc_kernel();

// Makes update_crcs use the kernel; false (and no change) when it is not supported. For tests and
// benchmarks; a later choose_crc_kernel chooses afresh.
bool select_crc_kernel(const CrcKernel& kernel);
const CrcKernel& selected_crc_kernel();

// Folds data into the registers with the selected kernel, or with the given (supported) one.
CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data);
CrcRegisters run_crc_kernel(const CrcKernel& kernel, CrcRegisters registers, std::span<const std::uint8_t> data);
