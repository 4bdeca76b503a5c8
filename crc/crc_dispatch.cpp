/*
 * Keeps a constant table of kernels, each paired with its feature check, and one pointer to the
 * kernel in use. The pointer starts at the byte-wise entry and moves only through
 * select_crc_kernel, which consults the check first. Updates without a named kernel call through
 * that pointer, so make the choice before threads share it.
 */
#include <iterator>

#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

#if defined(FENSUM_CRC_X86)
#include "crc/arch/x86/fold_x86.h"
#endif
#if defined(FENSUM_CRC_ARM)
#include "crc/arch/arm/fold_arm.h"
#endif

namespace {

std::string_view runs_everywhere() { return {}; }

// One entry per kernel; an architecture's entries stand behind its #if, in order of preference.
constexpr CrcKernel KERNELS[] = {
    {"bytewise", crc_update_bytewise, runs_everywhere},
    {"slicing", crc_update_slicing, runs_everywhere},
#if defined(FENSUM_CRC_X86)
    {"pclmul", crc_fold_pclmul, x86_missing_pclmul},
    {"pclmul_avx", crc_fold_pclmul_avx, x86_missing_pclmul_avx},
    {"vpclmul_avx2", crc_fold_vpclmul_avx2, x86_missing_vpclmul_avx2},
    {"vpclmul_avx512", crc_fold_vpclmul_avx512, x86_missing_vpclmul_avx512},
#endif
#if defined(FENSUM_CRC_ARM)
    {"pmull", crc_fold_pmull, arm_missing_pmull},
    {"pmull_eor3", crc_fold_pmull_eor3, arm_missing_pmull_eor3},
#endif
};

// The reference until a kernel is chosen: it needs nothing but its table.
const CrcKernel* selected = &KERNELS[0];

}  // namespace

std::span<const CrcKernel> crc_kernels() { return KERNELS; }

// The name must match exactly; an unknown one, or one not built for this architecture, gives null.
const CrcKernel* find_crc_kernel(std::string_view name) {
  for (const CrcKernel& kernel : KERNELS)
    if (kernel.name == name) return &kernel;
  return nullptr;
}

bool crc_kernel_supported(const CrcKernel& kernel) { return kernel.missing().empty(); }

void choose_crc_kernel() {
  // Backwards, because later entries are preferred. Slicing has no requirements, so the walk stops
  // there at the latest and never reaches bytewise.
  for (auto k = std::rbegin(KERNELS); k != std::rend(KERNELS); ++k)
    if (select_crc_kernel(*k)) return;
}

bool select_crc_kernel(const CrcKernel& kernel) {
  // A refusal leaves the earlier selection in force.
  if (!crc_kernel_supported(kernel)) return false;
  // Only the address is kept, so kernel must outlive its selection, as the table's entries do.
  selected = &kernel;
  return true;
}

const CrcKernel& selected_crc_kernel() { return *selected; }

// Support is not checked here: the caller must have done so, or the processor may meet
// instructions it lacks.
CrcRegisters run_crc_kernel(const CrcKernel& kernel, CrcRegisters registers, std::span<const std::uint8_t> data) {
  return kernel.function(registers, data.data(), data.size());
}

CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data) {
  return selected->function(registers, data.data(), data.size());
}
