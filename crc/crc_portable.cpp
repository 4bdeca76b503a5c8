#include "crc/crc_portable.h"

#include <array>
#include <bit>
#include <cstring>

#include "crc/crc_engine.h"
#include "crc/fold_constants.h"

namespace {

template <typename Word>
using SliceRows = std::array<std::array<Word, 256>, 16>;

// Row k holds the effect of a byte followed by k zero bytes; row 0 is the byte-wise table.
template <typename Word>
constexpr SliceRows<Word> slice_rows(Word poly) {
  SliceRows<Word> t{};
  t[0] = crc_table<Word>(poly);
  for (std::size_t k = 1; k < 16; ++k)
    for (std::size_t b = 0; b < 256; ++b) t[k][b] = static_cast<Word>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
  return t;
}

constexpr SliceRows<std::uint16_t> SLICE16 = slice_rows<std::uint16_t>(CRC16_POLY);
constexpr SliceRows<std::uint32_t> SLICE32 = slice_rows<std::uint32_t>(CRC32_POLY);

// The 48-bit fold: a 64-bit lane V, congruent modulo P48 = P16*P32 to the message so far, moves
// forward by V*x^S, the product taken byte by byte from tables (byte j of V in row j). Rows 0-7
// move it by 64 bits, rows 8-15 by 256 bits, for four interleaved lanes. Entries are reflected
// 64-bit lanes (bit 63-i = x^i).
//
// They come from the byte-wise table of a reflected CRC over P48, built by the same shift rule:
// row k of its slicing is a byte followed by k zero bytes, times x^48. Byte j of a lane is moved
// by x^(S+56-8j) = x^48 * x^(8k): k = 9-j for S = 64, k = 33-j for S = 256.
constexpr SliceRows<std::uint64_t> fold48_rows() {
  constexpr std::uint64_t reflected_p48 = crc_fold::reflect64(crc_fold::P48 ^ (std::uint64_t{1} << 48)) >> 16;
  const std::array<std::uint64_t, 256> row48 = crc_table<std::uint64_t>(reflected_p48);
  SliceRows<std::uint64_t> t{};
  std::array<std::uint64_t, 256> row = row48;
  for (int k = 1; k <= 33; ++k) {
    for (auto& c : row) c = (c >> 8) ^ row48[c & 0xFF];
    if (k >= 2 && k <= 9) {
      for (std::size_t b = 0; b < 256; ++b) t[9 - k][b] = row[b] << 16;
    } else if (k >= 26) {
      for (std::size_t b = 0; b < 256; ++b) t[8 + 33 - k][b] = row[b] << 16;
    }
  }
  return t;
}

constexpr SliceRows<std::uint64_t> FOLD48 = fold48_rows();

inline std::uint64_t load_le64(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
  }
}

inline void store_le64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Carry-less product of a (at most 32 bits) and b, as the low and high halves of 128 bits.
struct Wide {
  std::uint64_t lo;
  std::uint64_t hi;
};

inline Wide carryless_multiply(std::uint32_t a, std::uint64_t b) {
  Wide r{b & (0 - static_cast<std::uint64_t>(a & 1)), 0};
  for (int i = 1; i < 32; ++i) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>((a >> i) & 1);
    r.lo ^= (b << i) & mask;
    r.hi ^= (b >> (64 - i)) & mask;
  }
  return r;
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

namespace {

// V moved forward through the tables starting at row r.
inline std::uint64_t advance(std::uint64_t v, std::size_t r) {
  const auto& t = FOLD48;
  return t[r][v & 0xFF] ^ t[r + 1][(v >> 8) & 0xFF] ^ t[r + 2][(v >> 16) & 0xFF] ^ t[r + 3][(v >> 24) & 0xFF] ^
         t[r + 4][(v >> 32) & 0xFF] ^ t[r + 5][(v >> 40) & 0xFF] ^ t[r + 6][(v >> 48) & 0xFF] ^ t[r + 7][v >> 56];
}

// length >= 32.
CrcRegisters fold48_update(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  // The registers enter the first 16 bytes as in the carry-less kernels.
  const Wide i16 = carryless_multiply(registers.crc16, crc_fold::INJECT16);
  const Wide i32 = carryless_multiply(registers.crc32, crc_fold::INJECT32);
  // Four lanes over interleaved words, so that four chains of lookups run side by side.
  std::uint64_t a = load_le64(data) ^ i16.lo ^ i32.lo;
  std::uint64_t b = load_le64(data + 8) ^ i16.hi ^ i32.hi;
  std::uint64_t c = load_le64(data + 16);
  std::uint64_t d = load_le64(data + 24);
  data += 32;
  length -= 32;
  for (; length >= 32; data += 32, length -= 32) {
    a = advance(a, 8) ^ load_le64(data);
    b = advance(b, 8) ^ load_le64(data + 8);
    c = advance(c, 8) ^ load_le64(data + 16);
    d = advance(d, 8) ^ load_le64(data + 24);
  }
  std::uint64_t v = advance(advance(advance(a, 0) ^ b, 0) ^ c, 0) ^ d;
  for (; length >= 8; data += 8, length -= 8) v = advance(v, 0) ^ load_le64(data);
  // The lane's CRCs from zero registers are the registers; the tail follows.
  std::uint8_t bytes[16];
  store_le64(bytes, v);
  for (std::size_t i = 0; i < length; ++i) bytes[8 + i] = data[i];
  return crc_update_bytewise({0, 0}, bytes, 8 + length);
}

}  // namespace

CrcRegisters crc_update_slicing(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  if (length >= 512) return fold48_update(registers, data, length);
  std::uint32_t c16 = registers.crc16;
  std::uint32_t c32 = registers.crc32;
  const auto& t16 = SLICE16;
  const auto& t32 = SLICE32;
  for (; length >= 16; length -= 16, data += 16) {
    // The registers enter through the first bytes; byte j has 15-j bytes after it in the block.
    const std::uint32_t a = load_le32(data) ^ c32;
    const std::uint32_t h = (static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8) ^ c16;
    c32 = t32[15][a & 0xFF] ^ t32[14][(a >> 8) & 0xFF] ^ t32[13][(a >> 16) & 0xFF] ^ t32[12][a >> 24] ^
          t32[11][data[4]] ^ t32[10][data[5]] ^ t32[9][data[6]] ^ t32[8][data[7]] ^ t32[7][data[8]] ^ t32[6][data[9]] ^
          t32[5][data[10]] ^ t32[4][data[11]] ^ t32[3][data[12]] ^ t32[2][data[13]] ^ t32[1][data[14]] ^
          t32[0][data[15]];
    c16 = t16[15][h & 0xFF] ^ t16[14][h >> 8] ^ t16[13][data[2]] ^ t16[12][data[3]] ^ t16[11][data[4]] ^
          t16[10][data[5]] ^ t16[9][data[6]] ^ t16[8][data[7]] ^ t16[7][data[8]] ^ t16[6][data[9]] ^ t16[5][data[10]] ^
          t16[4][data[11]] ^ t16[3][data[12]] ^ t16[2][data[13]] ^ t16[1][data[14]] ^ t16[0][data[15]];
  }
  return crc_update_bytewise({static_cast<std::uint16_t>(c16), c32}, data, length);
}
