#include "crc/crc_portable.h"

#include <array>

namespace {

// Row k holds the effect of a byte followed by k zero bytes.
std::array<std::array<std::uint16_t, 256>, 16> slice16;
std::array<std::array<std::uint32_t, 256>, 16> slice32;

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

void build_slicing_tables(const std::uint16_t* crc16_row, const std::uint32_t* crc32_row) {
  for (std::size_t b = 0; b < 256; ++b) {
    slice16[0][b] = crc16_row[b];
    slice32[0][b] = crc32_row[b];
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint16_t c16 = slice16[k - 1][b];
      const std::uint32_t c32 = slice32[k - 1][b];
      slice16[k][b] = static_cast<std::uint16_t>((c16 >> 8) ^ slice16[0][c16 & 0xFF]);
      slice32[k][b] = (c32 >> 8) ^ slice32[0][c32 & 0xFF];
    }
  }
}

CrcRegisters crc_update_bytewise(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  std::uint32_t c16 = registers.crc16;
  std::uint32_t c32 = registers.crc32;
  for (std::size_t i = 0; i < length; ++i) {
    c16 = (c16 >> 8) ^ slice16[0][(c16 ^ data[i]) & 0xFF];
    c32 = (c32 >> 8) ^ slice32[0][(c32 ^ data[i]) & 0xFF];
  }
  return {static_cast<std::uint16_t>(c16), c32};
}

CrcRegisters crc_update_slicing16(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  std::uint32_t c16 = registers.crc16;
  std::uint32_t c32 = registers.crc32;
  const auto& t16 = slice16;
  const auto& t32 = slice32;
  for (; length >= 16; length -= 16, data += 16) {
    // The registers enter through the first bytes; byte j has 15-j bytes after it in the block.
    const std::uint32_t a = load_le32(data) ^ c32;
    const std::uint32_t h = (static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8) ^ c16;
    c32 = t32[15][a & 0xFF] ^ t32[14][(a >> 8) & 0xFF] ^ t32[13][(a >> 16) & 0xFF] ^ t32[12][a >> 24] ^
          t32[11][data[4]] ^ t32[10][data[5]] ^ t32[9][data[6]] ^ t32[8][data[7]] ^ t32[7][data[8]] ^
          t32[6][data[9]] ^ t32[5][data[10]] ^ t32[4][data[11]] ^ t32[3][data[12]] ^ t32[2][data[13]] ^
          t32[1][data[14]] ^ t32[0][data[15]];
    c16 = t16[15][h & 0xFF] ^ t16[14][h >> 8] ^ t16[13][data[2]] ^ t16[12][data[3]] ^ t16[11][data[4]] ^
          t16[10][data[5]] ^ t16[9][data[6]] ^ t16[8][data[7]] ^ t16[7][data[8]] ^ t16[6][data[9]] ^
          t16[5][data[10]] ^ t16[4][data[11]] ^ t16[3][data[12]] ^ t16[2][data[13]] ^ t16[1][data[14]] ^
          t16[0][data[15]];
  }
  return crc_update_bytewise({static_cast<std::uint16_t>(c16), c32}, data, length);
}
