// The kernels in plain C++: byte-wise over crc16_table and crc32_table (the reference), and table
// slicing (by 16 for each CRC on short input, by 8 for one 48-bit fold modulo P16*P32 on long
// input). Their tables are computed by the compiler. The vector kernels finish their work with
// these, so they take plain pointers and are never inlined into code built for other processors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc_registers.h"

CrcRegisters crc_update_bytewise(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
CrcRegisters crc_update_slicing(CrcRegisters registers, const std::uint8_t* data, std::size_t length);
