#include <cpuid.h>

#include "crc/arch/x86/fold_x86.h"

namespace {

bool bit(unsigned int word, int n) { return ((word >> n) & 1u) != 0; }

// XCR0: which register state the operating system saves on a context switch.
std::uint64_t read_xcr0() {
  std::uint32_t eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return static_cast<std::uint64_t>(edx) << 32 | eax;
}

}  // namespace

X86Features detect_x86_features() {
  X86Features f{};
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
  const bool pclmulqdq = bit(ecx, 1);
  const bool sse41 = bit(ecx, 19);
  const bool osxsave = bit(ecx, 27);
  const bool avx = bit(ecx, 28);
  f.pclmul = pclmulqdq && sse41;  // XMM state is saved by every x86-64 operating system

  if (!osxsave || !avx) return f;
  const std::uint64_t xcr0 = read_xcr0();
  const bool ymm_state = (xcr0 & 0x6) == 0x6;    // XMM and YMM halves
  const bool zmm_state = (xcr0 & 0xE6) == 0xE6;  // plus opmask, ZMM_Hi256, Hi16_ZMM
  f.pclmul_avx = f.pclmul && ymm_state;

  unsigned int max_leaf = __get_cpuid_max(0, nullptr);
  if (max_leaf < 7) return f;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const bool avx2 = bit(ebx, 5);
  const bool avx512f = bit(ebx, 16);
  const bool avx512bw = bit(ebx, 30);
  const bool avx512vl = bit(ebx, 31);
  const bool vpclmulqdq = bit(ecx, 10);

  f.vpclmul_avx2 = pclmulqdq && vpclmulqdq && avx2 && ymm_state;
  f.vpclmul_avx512 = f.vpclmul_avx2 && avx512f && avx512bw && avx512vl && zmm_state;
  return f;
}
