// Every kernel against the byte-wise reference, on the lengths, alignments and register values
// where folding, entering the registers and handing over the tail can go wrong.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crc/crc_engine.h"
#include "crc/crc_kernels.h"

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>

#include "crc/arch/arm/fold_arm.h"
#endif

// Names the kernel in gtest's messages instead of dumping its byte.
static void PrintTo(CrcKernel kernel, std::ostream* os) { *os << crc_kernel_name(kernel); }

namespace {

CrcRegisters reference(CrcRegisters r, std::span<const std::uint8_t> data) {
  update_crcs_bytewise(data.data(), data.size(), r.crc16, r.crc32);
  return r;
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::mt19937_64& rng) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

CrcRegisters random_registers(std::mt19937_64& rng) {
  const std::uint64_t r = rng();
  return {static_cast<std::uint16_t>(r >> 32), static_cast<std::uint32_t>(r)};
}

testing::AssertionResult agrees(CrcKernel kernel, CrcRegisters start, std::span<const std::uint8_t> data) {
  const CrcRegisters want = reference(start, data);
  const CrcRegisters got = run_crc_kernel(kernel, start, data);
  if (got.crc16 == want.crc16 && got.crc32 == want.crc32) return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hex << "length " << std::dec << data.size() << std::hex << ", start "
                                     << start.crc16 << "/" << start.crc32 << ": got " << got.crc16 << "/" << got.crc32
                                     << ", want " << want.crc16 << "/" << want.crc32;
}

class Kernels : public testing::TestWithParam<CrcKernel> {
 protected:
  static void SetUpTestSuite() { build_crc_tables(); }
  void SetUp() override {
    if (!crc_kernel_supported(GetParam()))
      GTEST_SKIP() << crc_kernel_name(GetParam()) << " needs instructions this processor or system lacks";
  }
  std::mt19937_64 rng{0x5EED};
};

TEST_P(Kernels, EveryLengthUpTo1024) {
  const auto data = random_bytes(1024, rng);
  for (std::size_t n = 0; n <= data.size(); ++n)
    ASSERT_TRUE(agrees(GetParam(), random_registers(rng), std::span(data).first(n)));
}

TEST_P(Kernels, EveryStartAlignment) {
  const auto data = random_bytes(64 + 4096, rng);
  for (std::size_t offset = 0; offset < 64; ++offset)
    for (std::size_t n : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 257u, 1000u, 4096u})
      ASSERT_TRUE(agrees(GetParam(), random_registers(rng), std::span(data).subspan(offset, n))) << "offset " << offset;
}

TEST_P(Kernels, RandomLengthsUpTo1MiB) {
  const auto data = random_bytes(std::size_t{1} << 20, rng);
  for (int i = 0; i < 40; ++i) {
    const std::size_t offset = rng() % 64;
    const std::size_t n = rng() % (data.size() - offset + 1);
    ASSERT_TRUE(agrees(GetParam(), random_registers(rng), std::span(data).subspan(offset, n)));
  }
}

// Runs of equal bytes, where a fault in one lane's constants cannot hide behind random data.
TEST_P(Kernels, UniformData) {
  for (std::uint8_t fill : {0x00, 0xFF, 0x80}) {
    const std::vector<std::uint8_t> data(32767, fill);
    ASSERT_TRUE(agrees(GetParam(), {0x0000, 0xFFFFFFFF}, data)) << int{fill};
  }
}

TEST_P(Kernels, UpdateCrcsUsesTheSelectedKernel) {
  ASSERT_TRUE(select_crc_kernel(GetParam()));
  EXPECT_EQ(selected_crc_kernel(), GetParam());
  const auto data = random_bytes(32767, rng);
  const CrcRegisters start = random_registers(rng);
  CrcRegisters got = start;
  update_crcs(data.data(), static_cast<CrcLength>(data.size()), got.crc16, got.crc32);
  const CrcRegisters want = reference(start, data);
  EXPECT_EQ(got.crc16, want.crc16);
  EXPECT_EQ(got.crc32, want.crc32);
  build_crc_tables();
}

INSTANTIATE_TEST_SUITE_P(AllKernels, Kernels, testing::ValuesIn(ALL_CRC_KERNELS),
                         [](const testing::TestParamInfo<CrcKernel>& info) {
                           return std::string(crc_kernel_name(info.param));
                         });

TEST(KernelChoice, TablesSelectTheFastestSupportedKernel) {
  build_crc_tables();
  CrcKernel fastest = CrcKernel::slicing;
  for (CrcKernel k : {CrcKernel::pclmul, CrcKernel::pclmul_avx, CrcKernel::vpclmul_avx2, CrcKernel::vpclmul_avx512,
                      CrcKernel::pmull, CrcKernel::pmull_eor3})
    if (crc_kernel_supported(k)) fastest = k;
  EXPECT_EQ(selected_crc_kernel(), fastest) << crc_kernel_name(selected_crc_kernel());
}

#if defined(__aarch64__) && defined(__linux__)
// What the system reports decides: no PMULL leaves the portable kernel, EOR3 needs SHA3 and PMULL.
TEST(KernelChoice, ArmKernelsFollowTheHardwareCapabilities) {
  struct Case {
    std::uint64_t hwcap;
    bool pmull;
    bool pmull_eor3;
  };
  constexpr std::uint64_t asimd = HWCAP_ASIMD, pmull = HWCAP_PMULL, sha3 = HWCAP_SHA3;
  const Case cases[] = {
      {0, false, false},
      {asimd, false, false},
      {asimd | sha3, false, false},
      {pmull, false, false},
      {asimd | pmull, true, false},
      {asimd | pmull | sha3, true, true},
      {~std::uint64_t{0}, true, true},
  };
  for (const Case& c : cases) {
    const ArmFeatures f = arm_features_from_hwcap(c.hwcap);
    EXPECT_EQ(f.pmull, c.pmull) << std::hex << c.hwcap;
    EXPECT_EQ(f.pmull_eor3, c.pmull_eor3) << std::hex << c.hwcap;
  }
}
#endif

}  // namespace
