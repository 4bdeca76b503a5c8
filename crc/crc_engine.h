// Both CRCs of a file in one pass: CRC-16/ARC and CRC-32/ISO-HDLC, reflected, one table lookup per byte each.
#pragma once

#include <cstddef>
#include <cstdint>

// Storage widths are chosen per program: fensum keeps 32-bit table words and a 32-bit count, fensumd the
// 16-bit table words and signed 16-bit count of its 16-bit ancestor. Same rule, same results.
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

// Zero until build_crc_tables fills them; read only by the update afterwards.
extern Crc16Entry crc16_table[256];
extern std::uint32_t crc32_table[256];

// Fills both tables, once per run, before the first update.
void build_crc_tables();

// Folds length bytes at buffer into both registers. A length of 0 (or, in the 16-bit build, less)
// leaves them unchanged and does not touch buffer. Any split of the data gives the same result.
void update_crcs(const std::uint8_t* buffer, CrcLength length, std::uint16_t& crc16, std::uint32_t& crc32);

// The byte-wise loop itself: the reference that every faster path must agree with.
void update_crcs_bytewise(const std::uint8_t* buffer, std::size_t length, std::uint16_t& crc16, std::uint32_t& crc32);
