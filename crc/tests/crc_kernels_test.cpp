// Every kernel against the byte-wise reference, on the lengths, alignments and register values
// where folding, entering the registers and handing over the tail can go wrong. A kernel this
// machine cannot run is skipped, with what the machine lacks, unless FENSUM_REQUIRE_KERNELS names
// it (or is "all"): then its tests fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "crc/crc_engine.h"
#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>

#include "crc/arch/arm/fold_arm.h"
#endif

// Names the kernel in gtest's messages instead of dumping its bytes.
static void PrintTo(const CrcKernel& kernel, std::ostream* os) { *os << kernel.name; }

namespace {

CrcRegisters reference(CrcRegisters r, std::span<const std::uint8_t> data) {
  return crc_update_bytewise(r, data.data(), data.size());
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

testing::AssertionResult agrees(const CrcKernel& kernel, CrcRegisters start, std::span<const std::uint8_t> data) {
  const CrcRegisters want = reference(start, data);
  const CrcRegisters got = run_crc_kernel(kernel, start, data);
  if (got.crc16 == want.crc16 && got.crc32 == want.crc32) return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hex << "length " << std::dec << data.size() << std::hex << ", start "
                                     << start.crc16 << "/" << start.crc32 << ": got " << got.crc16 << "/" << got.crc32
                                     << ", want " << want.crc16 << "/" << want.crc32;
}

// The names in FENSUM_REQUIRE_KERNELS, separated by commas or blanks; "all" stands for every kernel.
std::vector<std::string> required_kernels() {
  std::vector<std::string> names;
  const char* list = std::getenv("FENSUM_REQUIRE_KERNELS");
  std::string name;
  for (const char* p = list ? list : "";; ++p) {
    if (*p != 0 && *p != ',' && *p != ' ') {
      name += *p;
      continue;
    }
    if (name == "all") {
      for (const CrcKernel& k : crc_kernels()) names.emplace_back(k.name);
    } else if (!name.empty()) {
      names.push_back(name);
    }
    name.clear();
    if (*p == 0) return names;
  }
}

bool required(std::string_view kernel) {
  for (const std::string& name : required_kernels())
    if (name == kernel) return true;
  return false;
}

// Lists every kernel as tested or skipped, with the reason; fails for a required kernel that is
// skipped or that this build does not have.
TEST(KernelCoverage, EveryKernelIsTestedOrSkippedWithTheReason) {
  for (const CrcKernel& k : crc_kernels()) {
    const std::string_view missing = k.missing();
    std::cout << "  " << k.name << ": "
              << (missing.empty() ? std::string("tested") : "skipped, this machine lacks " + std::string(missing))
              << "\n";
    EXPECT_TRUE(missing.empty() || !required(k.name)) << k.name << " is required but this machine lacks " << missing;
  }
  for (const std::string& name : required_kernels())
    EXPECT_NE(find_crc_kernel(name), nullptr) << "FENSUM_REQUIRE_KERNELS names " << name << ", which this build lacks";
}

// Without build_crc_tables: every kernel runs from its first call.
class Kernels : public testing::TestWithParam<CrcKernel> {
 protected:
  void SetUp() override {
    const std::string_view missing = GetParam().missing();
    if (missing.empty()) return;
    if (required(GetParam().name))
      FAIL() << GetParam().name << " is required (FENSUM_REQUIRE_KERNELS) but this machine lacks " << missing;
    GTEST_SKIP() << GetParam().name << " skipped: this machine lacks " << missing;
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
  EXPECT_EQ(selected_crc_kernel().name, GetParam().name);
  const auto data = random_bytes(32767, rng);
  const CrcRegisters start = random_registers(rng);
  CrcRegisters got = start;
  update_crcs(data.data(), static_cast<CrcLength>(data.size()), got.crc16, got.crc32);
  const CrcRegisters want = reference(start, data);
  EXPECT_EQ(got.crc16, want.crc16);
  EXPECT_EQ(got.crc32, want.crc32);
  build_crc_tables();
}

INSTANTIATE_TEST_SUITE_P(AllKernels, Kernels, testing::ValuesIn(crc_kernels()),
                         [](const testing::TestParamInfo<CrcKernel>& info) { return std::string(info.param.name); });

TEST(KernelChoice, BuildCrcTablesSelectsTheLastSupportedKernel) {
  build_crc_tables();
  std::string_view fastest;
  for (const CrcKernel& k : crc_kernels())
    if (crc_kernel_supported(k)) fastest = k.name;
  EXPECT_EQ(selected_crc_kernel().name, fastest);
}

#if defined(__aarch64__) && defined(__linux__)
// What the system reports decides: without PMULL the portable kernel runs; EOR3 needs SHA3 too.
TEST(KernelChoice, ArmKernelsFollowTheHardwareCapabilities) {
  struct Case {
    std::uint64_t hwcap;
    std::string_view pmull_missing;
    std::string_view pmull_eor3_missing;
  };
  constexpr std::uint64_t asimd = HWCAP_ASIMD, pmull = HWCAP_PMULL, sha3 = HWCAP_SHA3;
  const Case cases[] = {
      {0, "Advanced SIMD, PMULL", "Advanced SIMD, PMULL, SHA3"},
      {asimd, "PMULL", "PMULL, SHA3"},
      {asimd | sha3, "PMULL", "PMULL"},
      {pmull, "Advanced SIMD", "Advanced SIMD, SHA3"},
      {asimd | pmull, "", "SHA3"},
      {asimd | pmull | sha3, "", ""},
      {~std::uint64_t{0}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arm_missing_pmull(c.hwcap), c.pmull_missing) << std::hex << c.hwcap;
    EXPECT_EQ(arm_missing_pmull_eor3(c.hwcap), c.pmull_eor3_missing) << std::hex << c.hwcap;
  }
}
#endif

}  // namespace
