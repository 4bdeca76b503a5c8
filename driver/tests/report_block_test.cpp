/*
 * Checks the text of a checksum report against literal expected strings: the file stamp, the
 * hexadecimal digits and the whole block that joins them. Small helpers pack calendar values into
 * 16-bit date and time words and turn each output call into a returned string, so a case is one
 * row of input and expected text. The tests share no state and can run in any order. Column widths
 * are part of what is checked, so a change of spacing fails here even when the values are right.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/report_block.h"

namespace {

// The year takes the top seven bits, so 1980 to 2107 fit; 2108 would be cut by the cast and read
// as 1980. For 1992-07-25 the word is 12 * 512 + 7 * 32 + 25 = 6393.
constexpr std::uint16_t date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored in units of two, so an odd second is lost: 37 packs as 18 and prints as 36.
constexpr std::uint16_t time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

std::string stamp_of(const StampFields& fields) {
  // The longest stamp has 40 characters: a 20-digit size, a 9-character date, a 9-character time
  // and two spaces. The return reads up to the terminating NUL, which format_file_stamp has to
  // write.
  char out[80];
  format_file_stamp(fields, out);
  return out;
}

// What print_report_block adds to a pass's text.
std::string block_of(std::string_view path, std::uint64_t count, const StampFields& stamp, const CrcPair& crcs) {
  std::string text;
  print_report_block(path, count, stamp, crcs, text);
  return text;
}

TEST(FormatFileStamp, DateAndTimeTexts) {
  struct Case {
    std::uint16_t date, time;
    const char* text;  // the stamp of a file of 0 bytes
  };
  // The year prints as years since 1900, so 2000 gives 100 and widens the date by one column.
  // Hours 0 and 12 both print as 12, told apart by a and p. Only the month and the hour have a
  // leading zero blanked.
  const Case cases[] = {
      {date(1992, 7, 25), time(14, 5, 36), "         0  7-25-92  2:05:36p"},
      {date(1992, 7, 25), time(14, 5, 37), "         0  7-25-92  2:05:36p"},
      {date(1993, 1, 3), time(0, 7, 2), "         0  1-03-93 12:07:02a"},
      {date(1990, 10, 10), time(9, 30, 1), "         0 10-10-90  9:30:00a"},
      {date(1999, 12, 31), time(23, 59, 58), "         0 12-31-99 11:59:58p"},
      {date(2000, 1, 1), time(12, 0, 0), "         0  1-01-100 12:00:00p"},
      {date(2107, 12, 31), time(11, 59, 58), "         0 12-31-207 11:59:58a"},
      {0, 0, "         0  0-00-80 12:00:00a"},
      {date(2001, 2, 3), time(10, 4, 6), "         0  2-03-101 10:04:06a"},
      {date(2001, 2, 3), time(22, 4, 6), "         0  2-03-101 10:04:06p"},
      {date(2001, 2, 3), time(12, 59, 58), "         0  2-03-101 12:59:58p"},
      // Out-of-range fields follow the formulas: month 15, hour 31, minute 63, seconds 62.
      {static_cast<std::uint16_t>((15 << 5) | 31), static_cast<std::uint16_t>((31 << 11) | (63 << 5) | 31),
       "         0 15-31-80  7:63:62p"},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp_of({c.date, c.time, 0}), c.text) << c.text;
}

TEST(FormatFileStamp, SizeField) {
  struct Case {
    std::uint64_t size;
    const char* prefix;
  };
  // Ten columns are a minimum width, not a limit. The values step past the signed 32-bit range,
  // past 32 bits, and up to the 64-bit maximum. The space that ends each prefix proves where the
  // field stops.
  const Case cases[] = {
      {0, "         0 "},           {1234, "      1234 "},        {2147483647, "2147483647 "},
      {2147483648u, "2147483648 "}, {5368709120u, "5368709120 "}, {18446744073709551615u, "18446744073709551615 "},
  };
  for (const Case& c : cases) {
    const std::string stamp = stamp_of({date(1992, 7, 25), time(14, 5, 36), c.size});
    EXPECT_EQ(stamp.substr(0, std::string(c.prefix).size()), c.prefix);
    EXPECT_LE(stamp.size(), 40u);
  }
}

TEST(AppendHex, AppendsEveryDigitInUpperCase) {
  const auto hex16 = [](std::uint16_t value) {
    // Text already present must survive, since the digits are added to a report that is being
    // built up.
    std::string text = "=";
    append_hex16(value, text);
    return text;
  };
  const auto hex32 = [](std::uint32_t value) {
    std::string text = "=";
    append_hex32(value, text);
    return text;
  };
  EXPECT_EQ(hex16(0xA5), "=00A5");
  EXPECT_EQ(hex16(0xFFFF), "=FFFF");
  EXPECT_EQ(hex32(0), "=00000000");
  EXPECT_EQ(hex32(0x0123ABCD), "=0123ABCD");
}

TEST(PrintReportBlock, CompleteBlocks) {
  struct Case {
    const char* path;
    // Passed separately from the size in the stamp, and the two may differ: the last case prints a
    // count of 1 beside a size of 0.
    std::uint64_t count;
    StampFields stamp;
    CrcPair crcs;
    const char* block;
  };
  const Case cases[] = {
      {"D:\\WORK\\REPORT.DAT",
       1234,
       {date(1992, 7, 25), time(14, 5, 36), 1234},
       {0x70FA, 0xF7E713B1},
       "D:\\WORK\\REPORT.DAT\n1234 Bytes Processed\n"
       "      1234  7-25-92  2:05:36p     16-bit CRC = 70FA   32-bit CRC = F7E713B1\n\n"},
      {"D:\\WORK\\CHECK.TXT",
       9,
       {date(1993, 1, 3), time(0, 7, 2), 9},
       {0xBB3D, 0xCBF43926},
       "D:\\WORK\\CHECK.TXT\n9 Bytes Processed\n"
       "         9  1-03-93 12:07:02a     16-bit CRC = BB3D   32-bit CRC = CBF43926\n\n"},
      {"D:\\WORK\\EMPTY.DAT",
       0,
       {date(1999, 12, 31), time(23, 59, 58), 0},
       {0x0000, 0x00000000},
       "D:\\WORK\\EMPTY.DAT\n0 Bytes Processed\n"
       "         0 12-31-99 11:59:58p     16-bit CRC = 0000   32-bit CRC = 00000000\n\n"},
      {"D:\\WORK\\NEW.TXT",
       3,
       {date(2000, 1, 1), time(12, 0, 0), 3},
       {0x9738, 0x352441C2},
       "D:\\WORK\\NEW.TXT\n3 Bytes Processed\n"
       "         3  1-01-100 12:00:00p     16-bit CRC = 9738   32-bit CRC = 352441C2\n\n"},
      // Large files: the count and the size are printed unsigned, in full.
      {"/big",
       5368709120u,
       {date(2000, 1, 1), time(12, 0, 0), 5368709120u},
       {0x00A5, 0x1},
       "/big\n5368709120 Bytes Processed\n"
       "5368709120  1-01-100 12:00:00p     16-bit CRC = 00A5   32-bit CRC = 00000001\n\n"},
      // Control characters in a name cannot start a line of their own.
      {"/a\nb\x1b\x7f",
       1,
       {},
       {},
       "/a?b??\n1 Bytes Processed\n"
       "         0  0-00-80 12:00:00a     16-bit CRC = 0000   32-bit CRC = FFFFFFFF\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(block_of(c.path, c.count, c.stamp, c.crcs), c.block);
}

TEST(PrintReportBlock, StampLineIs75ColumnsUpTo1999And76After) {
  // A one-digit size and a zero time keep the other fields at fixed width, so only the year
  // changes the length: 29 stamp columns plus 46 for the CRC text make 75, and a three-digit year
  // makes 76.
  const std::string old_block = block_of("p", 1, {date(1999, 1, 1), 0, 1}, {});
  const std::string new_block = block_of("p", 1, {date(2000, 1, 1), 0, 1}, {});
  auto third_line = [](const std::string& block) {
    // Starts just after the second newline, past the path and the count; the block must hold both
    // lines for this to land on the stamp.
    const std::size_t a = block.find('\n', block.find('\n') + 1) + 1;
    return block.substr(a, block.find('\n', a) - a);
  };
  EXPECT_EQ(third_line(old_block).size(), 75u);
  EXPECT_EQ(third_line(new_block).size(), 76u);
}

}  // namespace
