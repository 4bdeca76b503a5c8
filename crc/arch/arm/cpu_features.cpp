/*
 * Reports which features a PMULL kernel lacks as ready-made text, empty when nothing is missing.
 * The overloads without an argument read this machine's AT_HWCAP and pass it to those that take
 * the word.
 */
#include <sys/auxv.h>

#include "crc/arch/arm/fold_arm.h"

namespace {

// The features of need that hwcap lacks, as a list.
std::string_view lacking(std::uint64_t hwcap, std::uint64_t need) {
  // Indexed by absent features: 1 for Advanced SIMD, 2 for PMULL, 4 for SHA3. Lacking PMULL and
  // SHA3 gives 2 | 4 = 6, "PMULL, SHA3".
  static constexpr std::string_view LISTS[8] = {
      "",     "Advanced SIMD",       "PMULL",       "Advanced SIMD, PMULL",
      "SHA3", "Advanced SIMD, SHA3", "PMULL, SHA3", "Advanced SIMD, PMULL, SHA3",
  };
  const std::uint64_t absent = need & ~hwcap;
  return LISTS[((absent & HWCAP_ASIMD) ? 1 : 0) | ((absent & HWCAP_PMULL) ? 2 : 0) | ((absent & HWCAP_SHA3) ? 4 : 0)];
}

}  // namespace

std::string_view arm_missing_pmull(std::uint64_t hwcap) { return lacking(hwcap, HWCAP_ASIMD | HWCAP_PMULL); }

std::string_view arm_missing_pmull_eor3(std::uint64_t hwcap) {
  return lacking(hwcap, HWCAP_ASIMD | HWCAP_PMULL | HWCAP_SHA3);
}

std::string_view arm_missing_pmull() { return arm_missing_pmull(getauxval(AT_HWCAP)); }
std::string_view arm_missing_pmull_eor3() { return arm_missing_pmull_eor3(getauxval(AT_HWCAP)); }
