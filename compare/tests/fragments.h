// Report text for the tests, laid out as fensum and fensumd print it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/report.h"

inline const std::string FENSUM_BANNER = "\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\n";
inline const std::string FENSUMD_BANNER = "\nFENSUMD - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\n";

// A run's banner and echo: items follow.
inline std::string run_head(const std::string& banner = FENSUM_BANNER, std::string_view words = "*") {
  return banner + "Command line entered:\n" + std::string(words) + "  \n\n";
}

// One report block; the stamp as the stamp line shows it, 18 or 19 characters.
inline std::string block(std::string_view path, std::uint64_t size, std::uint32_t crc16, std::uint32_t crc32,
                         std::string_view stamp = " 7-25-92  2:05:36p", std::uint64_t bytes = UINT64_MAX) {
  char line[160];
  std::snprintf(line, sizeof line, "%10llu %.*s     16-bit CRC = %04X   32-bit CRC = %08X",
                static_cast<unsigned long long>(size), static_cast<int>(stamp.size()), stamp.data(),
                static_cast<unsigned>(crc16), static_cast<unsigned>(crc32));
  return std::string(path) + "\n" + std::to_string(bytes == UINT64_MAX ? size : bytes) + " Bytes Processed\n" + line +
         "\n\n";
}
