#include <array>

#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

#if defined(FENSUM_CRC_X86)
#include "crc/arch/x86/fold_x86.h"
#endif
#if defined(FENSUM_CRC_ARM)
#include "crc/arch/arm/fold_arm.h"
#endif

namespace {

using KernelFunction = CrcRegisters (*)(CrcRegisters, const std::uint8_t*, std::size_t);

CrcKernel selected = CrcKernel::bytewise;
KernelFunction selected_function = crc_update_bytewise;

#if defined(FENSUM_CRC_X86)
X86Features x86{};
#endif
#if defined(FENSUM_CRC_ARM)
ArmFeatures arm{};
#endif

KernelFunction function_of(CrcKernel kernel) {
  switch (kernel) {
    case CrcKernel::bytewise: return crc_update_bytewise;
    case CrcKernel::slicing: return crc_update_slicing;
#if defined(FENSUM_CRC_X86)
    case CrcKernel::pclmul: return crc_fold_pclmul;
    case CrcKernel::pclmul_avx: return crc_fold_pclmul_avx;
    case CrcKernel::vpclmul_avx2: return crc_fold_vpclmul_avx2;
    case CrcKernel::vpclmul_avx512_dual: return crc_fold_vpclmul_avx512_dual;
    case CrcKernel::vpclmul_avx512: return crc_fold_vpclmul_avx512;
#endif
#if defined(FENSUM_CRC_ARM)
    case CrcKernel::pmull: return crc_fold_pmull;
    case CrcKernel::pmull_eor3: return crc_fold_pmull_eor3;
#endif
    default: break;
  }
  return crc_update_bytewise;
}

}  // namespace

std::string_view crc_kernel_name(CrcKernel kernel) {
  switch (kernel) {
    case CrcKernel::bytewise: return "bytewise";
    case CrcKernel::slicing: return "slicing";
    case CrcKernel::pclmul: return "pclmul";
    case CrcKernel::pclmul_avx: return "pclmul_avx";
    case CrcKernel::vpclmul_avx2: return "vpclmul_avx2";
    case CrcKernel::vpclmul_avx512_dual: return "vpclmul_avx512_dual";
    case CrcKernel::vpclmul_avx512: return "vpclmul_avx512";
    case CrcKernel::pmull: return "pmull";
    case CrcKernel::pmull_eor3: return "pmull_eor3";
  }
  return "unknown";
}

bool crc_kernel_supported(CrcKernel kernel) {
  switch (kernel) {
    case CrcKernel::bytewise:
    case CrcKernel::slicing: return true;
#if defined(FENSUM_CRC_X86)
    case CrcKernel::pclmul: return x86.pclmul;
    case CrcKernel::pclmul_avx: return x86.pclmul_avx;
    case CrcKernel::vpclmul_avx2: return x86.vpclmul_avx2;
    case CrcKernel::vpclmul_avx512_dual:
    case CrcKernel::vpclmul_avx512: return x86.vpclmul_avx512;
#endif
#if defined(FENSUM_CRC_ARM)
    case CrcKernel::pmull: return arm.pmull;
    case CrcKernel::pmull_eor3: return arm.pmull_eor3;
#endif
    default: return false;
  }
  return false;
}

void prepare_crc_kernels(std::span<const std::uint16_t, 256> crc16_row, std::span<const std::uint32_t, 256> crc32_row) {
  build_slicing_tables(crc16_row.data(), crc32_row.data());
#if defined(FENSUM_CRC_X86)
  x86 = detect_x86_features();
#endif
#if defined(FENSUM_CRC_ARM)
  arm = detect_arm_features();
#endif
  // The dual-fold variant does twice the multiplications and measures about half as fast as the
  // single fold modulo P48; it stays for the benchmark and is never chosen.
  constexpr std::array preference = {CrcKernel::vpclmul_avx512, CrcKernel::vpclmul_avx2, CrcKernel::pclmul_avx,
                                     CrcKernel::pclmul,         CrcKernel::pmull_eor3,   CrcKernel::pmull,
                                     CrcKernel::slicing};
  for (CrcKernel kernel : preference) {
    if (select_crc_kernel(kernel)) break;
  }
}

bool select_crc_kernel(CrcKernel kernel) {
  if (!crc_kernel_supported(kernel)) return false;
  selected = kernel;
  selected_function = function_of(kernel);
  return true;
}

CrcKernel selected_crc_kernel() { return selected; }

CrcRegisters run_crc_kernel(CrcKernel kernel, CrcRegisters registers, std::span<const std::uint8_t> data) {
  return function_of(kernel)(registers, data.data(), data.size());
}

CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data) {
  return selected_function(registers, data.data(), data.size());
}
