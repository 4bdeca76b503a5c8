// The kernels in plain C++: byte-wise, and table slicing (by 16 for each CRC on short input, by 8
// for one 48-bit fold modulo P16*P32 on long input). The vector kernels finish their work with
// these, so they take plain pointers and are never inlined into code built for other processors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc_registers.h"

// Fills the slicing tables; row 0 of each is the byte-wise table.
void build_slicing_tables(const std::uint16_t* crc16_row, const std::uint32_t* crc32_row);

CrcRegisters crc_update_bytewise(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_update_slicing(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
