/*
 * Checks update_crcs against fixed check values, a bit-at-a-time CRC-16 and crc32_iso_hdlc. Test
 * data goes through fold, which cuts it into pieces and carries both registers from call to call,
 * so a result must not depend on where the cuts fall. The selected kernel is state shared by the
 * whole process: the fixture has it chosen before its first test, and a test that selects another
 * must have it chosen again.
 */
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "crc/crc_engine.h"
#include "crc/crc_kernels.h"
#include "tests/support/report.h"

namespace {

// The tables are constants: there is nothing to fill before the first update.
static_assert(crc16_table[1] == 0xC0C1 && crc32_table[1] == 0x77073096);

// CRC-16/ARC one bit at a time, independent of the tables.
std::uint16_t crc16_arc_bitwise(const std::vector<std::uint8_t>& data) {
  std::uint16_t c = 0;
  for (std::uint8_t b : data) {
    c ^= b;
    // Reflected form: the lowest bit holds the highest power, so a 1 shifted out there is reduced
    // by 0xA001, which is 0x8005 with its bits reversed.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
  }
  return c;
}

CrcPair fold(const std::vector<std::uint8_t>& data, std::size_t piece) {
  CrcPair pair;
  std::size_t at = 0;
  // Runs at least once, so empty data still makes one call of length 0. A piece of 0 would never
  // advance; 100000 bytes in pieces of 32767 make three full calls and one of 1699.
  do {
    const std::size_t n = std::min(piece, data.size() - at);
    update_crcs(data.data() + at, static_cast<CrcLength>(n), pair.crc16, pair.crc32);
    at += n;
  } while (at < data.size());
  // Only CRC-32 ends with an inversion, and only after the last piece, since the next call needs
  // the raw register. For empty data the all-ones start becomes 0.
  pair.crc32 = ~pair.crc32;
  return pair;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> random_bytes(std::size_t size, std::mt19937& rng) {
  std::vector<std::uint8_t> data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  return data;
}

std::uint32_t reference_crc32(const std::vector<std::uint8_t>& data) {
  return crc32_iso_hdlc({reinterpret_cast<const char*>(data.data()), data.size()});
}

// First in this file, so that it also runs first when the whole program runs in one process; ctest
// runs it in a process of its own.
TEST(CrcEngineUnready, UpdateBeforeBuildCrcTablesGivesTheRightCrcs) {
  const CrcPair check = fold(bytes_of("123456789"), 32767);
  EXPECT_EQ(check.crc16, 0xBB3D);
  EXPECT_EQ(check.crc32, 0xCBF43926u);
  std::mt19937 rng(7);
  const auto data = random_bytes(100000, rng);
  const CrcPair pair = fold(data, 32767);
  EXPECT_EQ(pair.crc16, crc16_arc_bitwise(data));
  EXPECT_EQ(pair.crc32, reference_crc32(data));
}

class CrcEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { build_crc_tables(); }
};

TEST_F(CrcEngine, TableRowsAreTheStandardOnes) {
  EXPECT_EQ(crc16_table[0], 0u);
  EXPECT_EQ(crc32_table[0], 0u);
  // Index 128 has only bit 7 set: seven shifts bring it to bit 0 and the eighth leaves the
  // reflected polynomial itself.
  EXPECT_EQ(crc16_table[128], 0xA001u);
  EXPECT_EQ(crc32_table[128], 0xEDB88320u);
  EXPECT_EQ(crc16_table[1], 0xC0C1u);
  EXPECT_EQ(crc32_table[1], 0x77073096u);
  EXPECT_EQ(crc32_table[255], 0x2D02EF8Du);
  for (int i = 0; i < 256; ++i) EXPECT_LE(crc16_table[i], 0xFFFFu) << i;
}

TEST_F(CrcEngine, KnownValues) {
  struct Case {
    std::string_view text;
    std::uint16_t crc16;
    std::uint32_t crc32;
  };
  const Case cases[] = {
      {"", 0x0000, 0x00000000},
      {"123456789", 0xBB3D, 0xCBF43926},
      {"abc", 0x9738, 0x352441C2},
  };
  for (const Case& c : cases) {
    const CrcPair pair = fold(bytes_of(c.text), 32767);
    EXPECT_EQ(pair.crc16, c.crc16) << c.text;
    EXPECT_EQ(pair.crc32, c.crc32) << c.text;
  }
}

TEST_F(CrcEngine, ZeroLengthTouchesNothing) {
  std::uint16_t c16 = 0x1234;
  std::uint32_t c32 = 0x89ABCDEF;
  update_crcs(nullptr, 0, c16, c32);
  EXPECT_EQ(c16, 0x1234);
  EXPECT_EQ(c32, 0x89ABCDEFu);
}

TEST_F(CrcEngine, ZerosKeepCrc16AtZero) {
  const CrcPair pair = fold(std::vector<std::uint8_t>(5000, 0), 32767);
  // A zero register stays zero over zero bytes; CRC-32 starts from ones, so the same bytes change
  // it.
  EXPECT_EQ(pair.crc16, 0);
  EXPECT_NE(pair.crc32, 0u);
}

// With the kernel build_crc_tables chose and with the byte-wise reference over this program's tables.
TEST_F(CrcEngine, RandomDataMatchesIndependentReferencesForEverySplit) {
  const CrcKernel* kernels[] = {&selected_crc_kernel(), find_crc_kernel("bytewise")};
  std::mt19937 rng(12345);
  for (const CrcKernel* kernel : kernels) {
    ASSERT_TRUE(kernel != nullptr && select_crc_kernel(*kernel));
    for (std::size_t size : {1u, 7u, 255u, 32767u, 32768u, 100000u}) {
      const auto data = random_bytes(size, rng);
      const std::uint32_t z = reference_crc32(data);
      const std::uint16_t c16 = crc16_arc_bitwise(data);
      for (std::size_t piece : {1u, 3u, 1000u, 32767u}) {
        const CrcPair pair = fold(data, piece);
        EXPECT_EQ(pair.crc32, z) << kernel->name << " " << size << "/" << piece;
        EXPECT_EQ(pair.crc16, c16) << kernel->name << " " << size << "/" << piece;
      }
    }
  }
  // The loop leaves the byte-wise kernel selected; this restores the default choice for later
  // tests in the process.
  build_crc_tables();
}

}  // namespace
