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

// Writes the file stamp (size, date and time joined by blanks), NUL-terminated, into out: 29 to 40
// characters, since the size is printed unsigned and may have up to 20 digits.
void format_file_stamp(const StampFields& status, std::span<char, 80> out);

// Write 4 or 8 upper-case hexadecimal digits, leading zeros included, to the block's text.
void print_hex16(std::uint16_t value, std::string& text);
void print_hex32(std::uint32_t value, std::string& text);

// The report block of one file: its path, the bytes processed, its stamp and its CRCs, as
// print_report_block prints it.
std::string report_block_text(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                              const CrcPair& crcs);

void print_report_block(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                        const CrcPair& crcs);

// What a file pass leaves to be printed: the fields of its report block or its failure line, never
// file data.
struct PassResult {
  std::string line;  // a can't-open or can't-read line, or the report block's text once made; else empty
  std::string full_path;
  std::uint64_t byte_count = 0;
  StampFields stamp;
  CrcPair crcs;
  int status = 0;  // the run's status after this pass, when it is not 0
  // The pass runs again alone on the main thread at its turn: its open failed as another pass of the
  // run can make it fail, or (at_its_turn) its file is the program's own standard output.
  bool retry_alone = false;
  bool at_its_turn = false;
};

// A pass that printed line instead of a block.
PassResult failure_line(std::string line, int status = 2);

// Makes the text of result's report block, if it has one, into its line, and lets go of its path:
// where the pass runs on a worker, so that the main thread only writes it out.
void make_block_text(PassResult& result);

// Prints the report block or the line of result.
void print_pass_result(const PassResult& result);
