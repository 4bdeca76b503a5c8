#include "driver/report_block.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "text/report_words.h"
#include "text/shown.h"

namespace {

using namespace report_words;

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

char* put_hex(char* at, std::uint32_t value, int digits) {
  for (int k = 0; k < digits; ++k) *at++ = HEX_DIGITS[(value >> (4 * (digits - 1 - k))) & 15];
  return at;
}

void append_hex(std::uint32_t value, int digits, std::string& text) {
  char hex[8];
  text.append(hex, put_hex(hex, value, digits));
}

char* put_text(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

// value, below 1000, in at least two digits (printf's "%.2d").
char* put_two_digits(char* at, int value) {
  if (value >= 100) {
    *at++ = static_cast<char>('0' + value / 100);
    value %= 100;
  }
  *at++ = static_cast<char>('0' + value / 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// value in decimal, at and on, NUL-terminated in a buffer of 24: with 32-bit division where it
// fits, else with printf (the 32-bit targets' freestanding builds have no 64-bit division).
char* put_decimal(char* at, std::uint64_t value) {
  constexpr std::size_t ROOM = 24;
  if (value > UINT32_MAX) return at + std::snprintf(at, ROOM, "%" PRIu64, value);
  char* const end = std::to_chars(at, at + ROOM - 1, static_cast<std::uint32_t>(value)).ptr;
  *end = '\0';
  return end;
}

// The file stamp from at on, NUL-terminated; where its NUL is. Written digit by digit rather than
// with printf: a run of small files formats a block per file.
char* put_file_stamp(char* at, const StampFields& status) {
  char size_text[24];
  const auto size_length = static_cast<std::size_t>(put_decimal(size_text, status.size) - size_text);
  for (std::size_t pad = size_length; pad < 10; ++pad) *at++ = ' ';
  at = std::copy(size_text, size_text + size_length, at);
  *at++ = ' ';

  const ShownStamp shown = shown_stamp(status);
  char* const date_text = at;
  at = put_two_digits(at, shown.month);
  if (date_text[0] == '0') date_text[0] = ' ';
  *at++ = '-';
  at = put_two_digits(at, shown.day);
  *at++ = '-';
  at = put_two_digits(at, shown.year);
  *at++ = ' ';

  char* const time_text = at;
  at = put_two_digits(at, shown.hour);
  if (time_text[0] == '0') time_text[0] = ' ';
  *at++ = ':';
  at = put_two_digits(at, shown.minute);
  *at++ = ':';
  at = put_two_digits(at, shown.second);
  *at++ = shown.pm ? 'p' : 'a';
  *at = '\0';
  return at;
}

}  // namespace

void format_file_stamp(const StampFields& status, std::span<char, 80> out) { put_file_stamp(out.data(), status); }

ShownStamp shown_stamp(const StampFields& status) {
  const int hours = status.time >> 11;
  return ShownStamp{(status.date >> 5) & 0x0F,
                    status.date & 0x1F,
                    (status.date >> 9) + 80,
                    hours % 12 == 0 ? 12 : hours % 12,
                    (status.time >> 5) & 0x3F,
                    (status.time & 0x1F) * 2,
                    hours > 11};
}

void append_hex16(std::uint16_t value, std::string& text) { append_hex(value, 4, text); }
void append_hex32(std::uint32_t value, std::string& text) { append_hex(value, 8, text); }

void print_report_block(std::string_view full_path, std::uint64_t byte_count, const StampFields& status,
                        const CrcPair& crcs, std::string& text) {
  print_shown_block(shown(full_path), BlockFields{byte_count, status, crcs}, text);
}

void print_shown_block(std::string_view shown_path, const BlockFields& block, std::string& text) {
  // What follows the path, made in place and appended at once: at most 20 digits and their NUL, a
  // stamp of 80 and the CRCs.
  char after[1 + 24 + BYTES_PROCESSED.size() + 1 + 80 + CRC16_LABEL.size() + 4 + CRC32_LABEL.size() + 8 + 2];
  char* at = after;
  *at++ = '\n';
  at = put_decimal(at, block.byte_count);
  at = put_text(at, BYTES_PROCESSED);
  *at++ = '\n';
  at = put_file_stamp(at, block.status);
  at = put_text(at, CRC16_LABEL);
  at = put_hex(at, block.crcs.crc16, 4);
  at = put_text(at, CRC32_LABEL);
  at = put_hex(at, block.crcs.crc32, 8);
  *at++ = '\n';
  *at++ = '\n';
  text.reserve(text.size() + shown_path.size() + static_cast<std::size_t>(at - after));
  text += shown_path;
  text.append(after, at);
}
