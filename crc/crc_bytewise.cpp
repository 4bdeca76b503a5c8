// The reference: one lookup per byte in each of the program's two tables. A file of its own, so
// that a build with room for no other table (the DOS program) carries this loop alone.
#include "crc/crc_engine.h"
#include "crc/crc_portable.h"

CrcRegisters crc_update_bytewise(CrcRegisters registers, const std::uint8_t* data, std::size_t length) {
  std::uint32_t c16 = registers.crc16;
  std::uint32_t c32 = registers.crc32;
  for (std::size_t i = 0; i < length; ++i) {
    c16 = (c16 >> 8) ^ crc16_table[(c16 ^ data[i]) & 0xFF];
    c32 = (c32 >> 8) ^ crc32_table[(c32 ^ data[i]) & 0xFF];
  }
  return {static_cast<std::uint16_t>(c16), c32};
}
