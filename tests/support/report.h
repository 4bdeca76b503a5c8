// The report block both programs print, built here from the bytes, for comparing output exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The stamp of TempTree files set to 25 July 1992 14:05:36, and that of a cleared record.
inline constexpr std::string_view REPORT_STAMP = " 7-25-92  2:05:36p";
inline constexpr std::string_view CLEARED_STAMP = " 0-00-80 12:00:00a";

// CRC-16/ARC bit by bit, apart from the programs' table-driven engine.
std::uint16_t crc16_arc(std::string_view data);

// CRC-32/ISO-HDLC apart from the engine: zlib's, or bit by bit where the build has no zlib for its
// target (the Linux cross builds).
std::uint32_t crc32_iso_hdlc(std::string_view data);

// The block for path when read delivered these bytes; size and stamp are the record's.
std::string report_block(const std::string& path, std::string_view read, std::uint64_t size,
                         std::string_view stamp = REPORT_STAMP);
inline std::string report_block(const std::string& path, std::string_view data) {
  return report_block(path, data, data.size());
}

// The text with every LF made CR LF, as the DOS, OS/2 and Windows builds print it.
std::string crlf(std::string_view text);
