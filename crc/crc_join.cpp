// Both registers are linear in the data and in their starting value: the registers after pieces A
// then B are those after A moved past |B| zero bytes (times x^(8|B|)), XOR those of B from zero.
#include "crc/crc_join.h"

namespace {

// a times b modulo the reflected polynomial poly of the given width; bit width-1-k of a reflected
// word stands for x^k.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b, std::uint32_t poly, int width) {
  std::uint32_t product = 0;
  for (int k = 0; k < width; ++k) {
    if ((b >> (width - 1 - k)) & 1) product ^= a;
    a = (a & 1) ? (a >> 1) ^ poly : a >> 1;  // a times x
  }
  return product;
}

std::uint32_t x_power(std::uint64_t exponent, std::uint32_t poly, int width) {
  std::uint32_t result = std::uint32_t{1} << (width - 1);  // 1
  std::uint32_t square = std::uint32_t{1} << (width - 2);  // x
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = multiply(result, square, poly, width);
    square = multiply(square, square, poly, width);
  }
  return result;
}

}  // namespace

CrcShift crc_shift(std::uint64_t length) {
  return {static_cast<std::uint16_t>(x_power(8 * length, CRC16_POLY, 16)), x_power(8 * length, CRC32_POLY, 32)};
}

void join_crcs(CrcPair& first, CrcPair next, CrcShift shift) {
  first.crc16 = static_cast<std::uint16_t>(multiply(first.crc16, shift.crc16, CRC16_POLY, 16) ^ next.crc16);
  first.crc32 = multiply(first.crc32, shift.crc32, CRC32_POLY, 32) ^ next.crc32;
}
