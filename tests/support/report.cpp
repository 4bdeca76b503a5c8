/*
 * Works out the two checksums bit by bit or through zlib and formats them with the sizes and stamp
 * into the text that report_block returns.
 */
#include "tests/support/report.h"

#if defined(FENSUM_REFERENCE_ZLIB)
#include <zlib.h>
#endif

#include <cinttypes>
#include <cstdio>

std::uint16_t crc16_arc(std::string_view data) {
  std::uint16_t c = 0;
  for (unsigned char b : data) {
    c ^= b;
    // The low bit leaves first, so the polynomial is in its bit-reversed form; the single byte
    // 0x01 gives 0xC0C1.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
  }
  return c;
}

std::uint32_t crc32_iso_hdlc(std::string_view data) {
#if defined(FENSUM_REFERENCE_ZLIB)
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
#else
  std::uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
  }
  // The inversion undoes the starting value when there are no bytes, so empty data gives 0.
  return ~c;
#endif
}

std::string report_block(const std::string& path, std::string_view read, std::uint64_t size, std::string_view stamp) {
  const std::uint32_t crc32_value = crc32_iso_hdlc(read);
  char line[160];
  std::snprintf(line, sizeof line, "%10" PRIu64 " %.*s     16-bit CRC = %04X   32-bit CRC = %08X\n\n", size,
                static_cast<int>(stamp.size()), stamp.data(), crc16_arc(read), crc32_value);
  return path + "\n" + std::to_string(read.size()) + " Bytes Processed\n" + line;
}

std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A CR already there is not looked for: CR LF becomes CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
