// The lines printed for each file read: its path, the bytes processed, and its stamp and CRCs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "crc/crc_engine.h"

// The three fields of a file's status that the report shows, wherever the status came from.
struct StampFields {
  std::uint16_t date = 0;  // packed last-write date
  std::uint16_t time = 0;  // packed last-write time
  std::uint64_t size = 0;  // size in bytes
};

// Writes the file stamp (size, date and time joined by blanks), NUL-terminated, into out: 29 to 40
// characters, since the size is printed unsigned and may have up to 20 digits.
void format_file_stamp(const StampFields& status, std::span<char, 80> out);

// Write 4 or 8 upper-case hexadecimal digits, leading zeros included, one character at a time.
void print_hex16(std::uint16_t value);
void print_hex32(std::uint32_t value);

void print_report_block(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                        const CrcPair& crcs);
