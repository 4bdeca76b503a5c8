// Both CRCs of a file in one pass: CRC-16/ARC and CRC-32/ISO-HDLC, reflected, one table lookup per byte each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Storage widths: FENSUMD.COM keeps the 16-bit table words and signed 16-bit count of its 16-bit
// ancestor, for the room of its one segment; on the hosts both programs share the 32-bit ones. Same
// rule, same results: every table word fits in 16 bits, and no count exceeds READ_CHUNK (32,767).
#if defined(FENSUM_DOS_WIDTHS)
using Crc16Entry = std::uint16_t;
using CrcLength = std::int16_t;
#else
using Crc16Entry = std::uint32_t;
using CrcLength = std::uint32_t;
#endif

// The running registers of one file. Start at (0x0000, 0xFFFFFFFF); after the last piece crc32 is
// complemented and crc16 is used as it stands.
struct CrcPair {
  std::uint16_t crc16 = 0x0000;
  std::uint32_t crc32 = 0xFFFFFFFF;
};

// The polynomials as the right-shifting tables use them (bit-reversed).
inline constexpr std::uint16_t CRC16_POLY = 0xA001;
inline constexpr std::uint32_t CRC32_POLY = 0xEDB88320;

// Entry i of the table of a reflected CRC: i shifted right eight times, the polynomial XORed in
// after every shift that drops a 1.
template <typename Word>
constexpr Word crc_table_entry(Word i, Word poly) {
  for (int k = 0; k < 8; ++k) i = (i & 1) ? (i >> 1) ^ poly : i >> 1;
  return i;
}

template <typename Entry, typename Word>
constexpr std::array<Entry, 256> crc_table(Word poly) {
  std::array<Entry, 256> t{};
  for (Word i = 0; i < 256; ++i) t[i] = static_cast<Entry>(crc_table_entry(i, poly));
  return t;
}

// Computed by the compiler, so they hold their values before the first instruction runs.
inline constexpr std::array<Crc16Entry, 256> crc16_table = crc_table<Crc16Entry>(std::uint32_t{CRC16_POLY});
inline constexpr std::array<std::uint32_t, 256> crc32_table = crc_table<std::uint32_t>(CRC32_POLY);

// Chooses the fastest kernel this processor runs, once per run, before the first update. The tables
// need no filling; until this runs, update_crcs uses the byte-wise reference, with the same results.
void build_crc_tables();

// Folds length bytes at buffer into both registers. A length of 0 (or, in the 16-bit build, less)
// leaves them unchanged and does not touch buffer. Any split of the data gives the same result.
void update_crcs(const std::uint8_t* buffer, CrcLength length, std::uint16_t& crc16, std::uint32_t& crc32);
