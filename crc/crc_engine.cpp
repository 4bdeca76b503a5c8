#include "crc/crc_engine.h"

#include <array>

#include "crc/crc_kernels.h"

Crc16Entry crc16_table[256];
std::uint32_t crc32_table[256];

void build_crc_tables() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c16 = i;
    std::uint32_t c32 = i;
    for (int k = 0; k < 8; ++k) c16 = (c16 & 1) ? (c16 >> 1) ^ CRC16_POLY : c16 >> 1;
    for (int k = 0; k < 8; ++k) c32 = (c32 & 1) ? (c32 >> 1) ^ CRC32_POLY : c32 >> 1;
    crc16_table[i] = static_cast<Crc16Entry>(c16);
    crc32_table[i] = c32;
  }
  // The faster kernels derive their tables from these rows and are chosen here, once per run.
  std::array<std::uint16_t, 256> crc16_row;
  for (std::size_t i = 0; i < 256; ++i) crc16_row[i] = static_cast<std::uint16_t>(crc16_table[i]);
  prepare_crc_kernels(crc16_row, std::span<const std::uint32_t, 256>(crc32_table));
}

void update_crcs_bytewise(const std::uint8_t* buffer, std::size_t length, std::uint16_t& crc16, std::uint32_t& crc32) {
  std::uint16_t r16 = crc16;
  std::uint32_t r32 = crc32;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = buffer[i];
    r16 = static_cast<std::uint16_t>((r16 >> 8) ^ crc16_table[(r16 ^ b) & 0xFF]);
    r32 = (r32 >> 8) ^ crc32_table[(r32 ^ b) & 0xFF];
  }
  crc16 = r16;
  crc32 = r32;
}

void update_crcs(const std::uint8_t* buffer, CrcLength length, std::uint16_t& crc16, std::uint32_t& crc32) {
  if (length <= 0) return;
  const CrcRegisters r = run_selected_crc_kernel({crc16, crc32}, {buffer, static_cast<std::size_t>(length)});
  crc16 = r.crc16;
  crc32 = r.crc32;
}
