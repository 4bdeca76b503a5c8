// Last-write times in the packed date and time of the FAT file systems.
#pragma once

#include <cstdint>

namespace host {

// Date: day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15.
// Time: seconds / 2 in bits 0-4, minutes in bits 5-10, hours in bits 11-15.
struct PackedStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// The first and the last moment the packed form can hold.
inline constexpr PackedStamp EARLIEST_STAMP{(0 << 9) | (1 << 5) | 1, 0};
inline constexpr PackedStamp LATEST_STAMP{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};

}  // namespace host
