// Zip archives made byte by byte, as a given archiver would write them: for the tests of
// fensum-compare's zip reader, with the fields an archiver sets and the faults it may leave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS date and time of 25 July 1992 14:05:36, as the Windows tests' files have them.
inline constexpr std::uint16_t DOS_DATE_1992 = (1992 - 1980) << 9 | 7 << 5 | 25;
inline constexpr std::uint16_t DOS_TIME_1992 = 14 << 11 | 5 << 5 | 36 / 2;

struct ZipMember {
  std::string name{};  // as stored
  std::string data{};  // stored, not compressed
  std::uint16_t flags = 0;
  std::uint8_t system = 0;          // "version made by": 0 DOS, 3 Unix
  std::uint32_t attributes = 0x20;  // external attributes
  std::string extra{};              // the central directory entry's extra field
  std::uint16_t date = DOS_DATE_1992, time = DOS_TIME_1992;
};

// The archive: each member's local header and data, the central directory and its end record,
// after the bytes before (whose length the offsets do not count, as in a program that an archive
// was appended to).
std::string zip_archive(const std::vector<ZipMember>& members, std::string_view before = "");

// An extra field: its id, its length and the data.
std::string zip_extra(std::uint16_t id, std::string_view data);
// Little-endian bytes of a value.
std::string le_bytes(std::uint64_t value, int bytes);
