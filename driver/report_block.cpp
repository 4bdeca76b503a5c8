#include "driver/report_block.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "text/report_words.h"
#include "text/shown.h"

namespace {

using namespace report_words;

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

void append_hex(std::uint32_t value, int digits, std::string& text) {
  for (int k = 0; k < digits; ++k) text += HEX_DIGITS[(value >> (4 * (digits - 1 - k))) & 15];
}

}  // namespace

void format_file_stamp(const StampFields& status, std::span<char, 80> out) {
  char size_text[24];
  std::snprintf(size_text, sizeof size_text, "%" PRIu64, status.size);

  // The formulas are applied to whatever the fields hold: no range is checked.
  const int day = status.date & 0x1F;
  const int month = (status.date >> 5) & 0x0F;
  const int year = (status.date >> 9) + 80;
  char date_text[16];
  std::snprintf(date_text, sizeof date_text, "%2.2d-%.2d-%.2d", month, day, year);
  if (date_text[0] == '0') date_text[0] = ' ';

  const int seconds = (status.time & 0x1F) * 2;
  const int minutes = (status.time >> 5) & 0x3F;
  const int hours = status.time >> 11;
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%2.2d:%.2d:%.2d%c", hours % 12, minutes, seconds,
                hours <= 11 ? 'a' : 'p');
  if (time_text[0] == '0' && time_text[1] == '0') {
    time_text[0] = '1';
    time_text[1] = '2';
  } else if (time_text[0] == '0') {
    time_text[0] = ' ';
  }

  std::snprintf(out.data(), out.size(), "%10s %s %s", size_text, date_text, time_text);
}

void append_hex16(std::uint16_t value, std::string& text) { append_hex(value, 4, text); }
void append_hex32(std::uint32_t value, std::string& text) { append_hex(value, 8, text); }

void print_report_block(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                        const CrcPair& crcs, std::string& text) {
  text += shown(full_path);
  char count[40];
  std::snprintf(count, sizeof count, "\n%" PRIu64 "%s\n", byte_count, BYTES_PROCESSED.data());
  text += count;
  char stamp[80];
  format_file_stamp(status, stamp);
  text += stamp;
  text += CRC16_LABEL;
  append_hex16(crcs.crc16, text);
  text += CRC32_LABEL;
  append_hex32(crcs.crc32, text);
  text += "\n\n";
}

PassResult failure_line(std::string line, int status) { return PassResult{std::move(line), status}; }

void print_pass_result(const PassResult& result) { std::fwrite(result.text.data(), 1, result.text.size(), stdout); }
