#include <cpuid.h>

#include <algorithm>

#include "crc/arch/x86/fold_x86.h"

namespace {

bool bit(unsigned int word, int n) { return ((word >> n) & 1u) != 0; }

// XCR0: which register state the operating system saves on a context switch.
std::uint64_t read_xcr0() {
  std::uint32_t eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return static_cast<std::uint64_t>(edx) << 32 | eax;
}

// A list of missing features, in a buffer of its own: detection allocates nothing, so it also runs
// where no heap exists.
struct FeatureList {
  char text[160];
  std::size_t size;
  void add(std::string_view s) {
    const std::size_t n = std::min(s.size(), sizeof text - size);
    std::copy_n(s.data(), n, text + size);
    size += n;
  }
  std::string_view view() const { return {text, size}; }
};

// Appends feature unless the machine has it; the list of another kernel's needs with have = false.
void lack(FeatureList& list, bool have, std::string_view feature) {
  if (have || feature.empty()) return;
  if (list.size != 0) list.add(", ");
  list.add(feature);
}

// What each kernel lacks.
struct Missing {
  FeatureList pclmul, pclmul_avx, vpclmul_avx2, vpclmul_avx512;
};

Missing detect() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  const bool leaf1 = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0;
  const bool pclmulqdq = leaf1 && bit(ecx, 1);
  const bool sse41 = leaf1 && bit(ecx, 19);
  const bool osxsave = leaf1 && bit(ecx, 27);
  const bool avx = leaf1 && bit(ecx, 28);
  // XMM state is saved by every x86-64 operating system; xgetbv exists only with OSXSAVE.
  const std::uint64_t xcr0 = osxsave ? read_xcr0() : 0;
  const bool ymm_state = (xcr0 & 0x6) == 0x6;    // XMM and YMM halves
  const bool zmm_state = (xcr0 & 0xE6) == 0xE6;  // plus opmask, ZMM_Hi256, Hi16_ZMM

  eax = ebx = ecx = edx = 0;
  if (leaf1 && __get_cpuid_max(0, nullptr) >= 7) __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const bool avx2 = bit(ebx, 5);
  const bool avx512f = bit(ebx, 16);
  const bool avx512bw = bit(ebx, 30);
  const bool avx512vl = bit(ebx, 31);
  const bool vpclmulqdq = bit(ecx, 10);

  // What every kernel in the VEX encoding needs.
  FeatureList vex{};
  lack(vex, avx, "AVX");
  lack(vex, osxsave, "OSXSAVE");
  lack(vex, ymm_state, "YMM state (XCR0)");

  Missing m{};
  lack(m.pclmul, pclmulqdq, "PCLMULQDQ");
  lack(m.pclmul, sse41, "SSE4.1");
  m.pclmul_avx = m.pclmul;
  lack(m.pclmul_avx, false, vex.view());
  lack(m.vpclmul_avx2, pclmulqdq, "PCLMULQDQ");
  lack(m.vpclmul_avx2, false, vex.view());
  lack(m.vpclmul_avx2, avx2, "AVX2");
  lack(m.vpclmul_avx2, vpclmulqdq, "VPCLMULQDQ");
  m.vpclmul_avx512 = m.vpclmul_avx2;
  lack(m.vpclmul_avx512, avx512f, "AVX-512F");
  lack(m.vpclmul_avx512, avx512bw, "AVX-512BW");
  lack(m.vpclmul_avx512, avx512vl, "AVX-512VL");
  lack(m.vpclmul_avx512, zmm_state, "opmask and ZMM state (XCR0)");
  return m;
}

// Read once, on first use: a kernel can be asked about before build_crc_tables runs.
const Missing& missing() {
  static const Missing m = detect();
  return m;
}

}  // namespace

std::string_view x86_missing_pclmul() { return missing().pclmul.view(); }
std::string_view x86_missing_pclmul_avx() { return missing().pclmul_avx.view(); }
std::string_view x86_missing_vpclmul_avx2() { return missing().vpclmul_avx2.view(); }
std::string_view x86_missing_vpclmul_avx512() { return missing().vpclmul_avx512.view(); }
