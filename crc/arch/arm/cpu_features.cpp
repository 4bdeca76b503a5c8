#include <sys/auxv.h>

#include "crc/arch/arm/fold_arm.h"

ArmFeatures arm_features_from_hwcap(std::uint64_t hwcap) {
  ArmFeatures f{};
  f.pmull = (hwcap & HWCAP_ASIMD) != 0 && (hwcap & HWCAP_PMULL) != 0;
  f.pmull_eor3 = f.pmull && (hwcap & HWCAP_SHA3) != 0;
  return f;
}

ArmFeatures detect_arm_features() { return arm_features_from_hwcap(getauxval(AT_HWCAP)); }
