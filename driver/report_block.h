// The lines printed for each file read: its path, the bytes processed, and its stamp and CRCs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crc/crc_engine.h"

// The three fields of a file's status that the report shows, wherever the status came from.
struct StampFields {
  std::uint16_t date = 0;  // packed last-write date
  std::uint16_t time = 0;  // packed last-write time
  std::uint64_t size = 0;  // size in bytes
};

// The date and time of a file stamp as the stamp line shows them: the formulas applied to whatever
// the fields hold, no range checked; the hour on the 12-hour clock, 1 to 12.
struct ShownStamp {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  bool pm = false;
};
ShownStamp shown_stamp(const StampFields& status);

// Writes the file stamp (size, date and time joined by blanks), NUL-terminated, into out: 29 to 40
// characters, since the size is printed unsigned and may have up to 20 digits.
void format_file_stamp(const StampFields& status, std::span<char, 80> out);

// Append 4 or 8 upper-case hexadecimal digits, leading zeros included, to text.
void append_hex16(std::uint16_t value, std::string& text);
void append_hex32(std::uint32_t value, std::string& text);

// Prints the report block of one file (its path, the bytes processed, its stamp and its CRCs) into
// text: where the pass runs, so that the main thread only writes the text out in its turn.
void print_report_block(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                        const CrcPair& crcs, std::string& text);

// What a report block shows but its path.
struct BlockFields {
  std::uint64_t byte_count = 0;
  StampFields status;
  CrcPair crcs;
};

// print_report_block of a path already shown.
void print_shown_block(std::string_view shown_path, const BlockFields& block, std::string& text);
