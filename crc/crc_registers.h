// The two running registers as the kernels pass them around.
#pragma once

#include <cstdint>

struct CrcRegisters {
  std::uint16_t crc16;
  std::uint32_t crc32;
};
