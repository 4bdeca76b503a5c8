// Joining the registers of pieces folded apart, so that the pieces of one file can be folded on
// different threads and still give the file's CRCs.
#pragma once

#include <cstdint>

#include "crc/crc_engine.h"

// x^(8 * length) modulo each polynomial: what moves a register past length bytes.
struct CrcShift {
  std::uint16_t crc16;
  std::uint32_t crc32;
};
CrcShift crc_shift(std::uint64_t length);

// Makes first the registers of its piece followed by the next: next holds that piece's registers
// folded by update_crcs from (0, 0), and shift is crc_shift of its length.
void join_crcs(CrcPair& first, CrcPair next, CrcShift shift);
