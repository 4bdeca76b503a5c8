// Fixed-width fields at the head of the records that the bounded comparison keeps in spills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline std::uint32_t read_u32(std::string_view record, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + at, sizeof value);
  return value;
}

inline void append_u32(std::string& out, std::uint32_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}
