// The report block for any status record, byte count, CRCs and path: the file stamp is 29 to 40
// characters laid out as size field, date text and time text, each as the packed fields give it
// with no range check, and the block is the path, the count and the stamp line, character for
// character.
#include <fuzzer/FuzzedDataProvider.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/report_block.h"
#include "fuzz/check.h"
#include "text/shown.h"

namespace {

std::string two_digits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The stamp built field by field from the packing rules, independently of printf's formats.
std::string expected_stamp(const StampFields& status) {
  std::string size = std::to_string(status.size);
  if (size.size() < 10) size.insert(0, 10 - size.size(), ' ');

  const int day = status.date & 0x1F, month = (status.date >> 5) & 0x0F, year = (status.date >> 9) + 80;
  std::string date = two_digits(month) + "-" + two_digits(day) + "-" + std::to_string(year);
  if (date[0] == '0') date[0] = ' ';

  const int hours = status.time >> 11, minutes = (status.time >> 5) & 0x3F, seconds = (status.time & 0x1F) * 2;
  const int clock = hours % 12 == 0 ? 12 : hours % 12;
  std::string time = two_digits(clock) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
  if (time[0] == '0') time[0] = ' ';
  time += hours <= 11 ? 'a' : 'p';

  return size + " " + date + " " + time;
}

std::string hex(std::uint32_t value, int digits) {
  std::string out;
  for (int k = digits - 1; k >= 0; --k) out += "0123456789ABCDEF"[(value >> (4 * k)) & 15];
  return out;
}

// What print_report_block adds to a pass's text.
std::string printed_block(std::string_view path, std::uint64_t count, const StampFields& status, const CrcPair& crcs) {
  std::string text;
  print_report_block(path, count, status, crcs, text);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  StampFields status;
  status.date = input.ConsumeIntegral<std::uint16_t>();
  status.time = input.ConsumeIntegral<std::uint16_t>();
  status.size = input.ConsumeIntegral<std::uint64_t>();
  const auto count = input.ConsumeIntegral<std::uint64_t>();
  CrcPair crcs;
  crcs.crc16 = input.ConsumeIntegral<std::uint16_t>();
  crcs.crc32 = input.ConsumeIntegral<std::uint32_t>();
  const std::string path = input.ConsumeRemainingBytesAsString();

  char stamp[80];
  std::memset(stamp, 0x7F, sizeof stamp);
  format_file_stamp(status, stamp);
  const std::size_t stamp_length = strnlen(stamp, sizeof stamp);
  FUZZ_CHECK(stamp_length >= 29 && stamp_length <= 40);
  FUZZ_CHECK(std::string(stamp) == expected_stamp(status));
  for (std::size_t i = stamp_length + 1; i < sizeof stamp; ++i) FUZZ_CHECK(stamp[i] == 0x7F);

  // shown() turns control characters, NUL among them, into '?': printf's %s prints the whole path.
  const std::string want = shown(path) + "\n" + std::to_string(count) + " Bytes Processed\n" + stamp +
                           "     16-bit CRC = " + hex(crcs.crc16, 4) + "   32-bit CRC = " + hex(crcs.crc32, 8) + "\n\n";
  FUZZ_CHECK(printed_block(path, count, status, crcs) == want);
  return 0;
}
