#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crc/crc_join.h"

namespace {

CrcPair folded(const std::uint8_t* data, std::size_t size, CrcPair from) {
  update_crcs(data, static_cast<CrcLength>(size), from.crc16, from.crc32);
  return from;
}

TEST(CrcJoin, PiecesFoldedApartGiveTheRegistersOfTheWhole) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> data(3 * 32767 + 5);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Lengths of the second piece: none, the bits of one byte, across a word, the read chunk, more.
  for (std::size_t split : {0u, 1u, 17u, 32767u, 65534u}) {
    for (std::size_t second : {0u, 1u, 2u, 5u, 4096u, 32767u, 32772u}) {
      const CrcPair whole = folded(data.data(), split + second, CrcPair{});
      CrcPair joined = folded(data.data(), split, CrcPair{});
      join_crcs(joined, folded(data.data() + split, second, CrcPair{0, 0}), crc_shift(second));
      EXPECT_EQ(joined.crc16, whole.crc16) << split << "+" << second;
      EXPECT_EQ(joined.crc32, whole.crc32) << split << "+" << second;
    }
  }
}

TEST(CrcJoin, ShiftIsTheRegisterMovedPastZeros) {
  // From the register with only the top term set (1 as a reflected word), length zero bytes give
  // x^(8 * length) itself.
  for (std::uint64_t length : {0u, 1u, 3u, 32767u, 1000003u}) {
    const std::vector<std::uint8_t> zeros(length);
    const CrcPair moved = folded(zeros.data(), zeros.size(), CrcPair{0x8000, 0x80000000});
    const CrcShift shift = crc_shift(length);
    EXPECT_EQ(shift.crc16, moved.crc16) << length;
    EXPECT_EQ(shift.crc32, moved.crc32) << length;
  }
}

}  // namespace
