/*
 * Takes SFV text apart line by line, each call to next_line cutting one line off the front of the
 * view. Sniffing and reading both test file lines with parse_file_line, so they agree on what a
 * valid one is. Paths stay views into the caller's text until add_listed_entry is given them.
 */
#include "compare/sfv.h"

#include <cstdint>

#include "compare/listing.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks_after(std::string_view text) {
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// On false, value may hold the digits read so far. Eight digits of four bits fill the 32 bits
// exactly, so the shift loses none.
bool parse_crc(std::string_view text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    else
      return false;
    value = value << 4 | digit;
  }
  return true;
}

// A file's line: the path and the CRC-32; false when the line is none.
bool parse_file_line(std::string_view line, std::string_view& path, std::uint32_t& crc) {
  line = without_blanks_after(line);
  // The last blank divides the line, so blanks inside a path survive: "a b.txt 0123ABCD" gives gap
  // 8 and the path "a b.txt".
  std::size_t gap = line.size();
  while (gap > 0 && !blank(line[gap - 1])) --gap;
  if (gap == 0 || !parse_crc(line.substr(gap), crc)) return false;
  path = without_blanks_after(line.substr(0, gap));
  return !path.empty();
}

bool empty_line(std::string_view line) { return without_blanks_after(line).empty(); }

std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  // Without a final newline the rest is taken whole; npos + 1 would wrap to 0 and the callers'
  // loops would never end.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool looks_like_sfv(std::string_view text) {
  while (!text.empty()) {
    // A first line cut off by the end of the bytes looked at is judged as far as it goes.
    const std::string_view line = next_line(text);
    if (empty_line(line)) continue;
    std::string_view path;
    std::uint32_t crc = 0;
    return line.starts_with(';') || parse_file_line(line, path, crc);
  }
  return false;
}

std::optional<ReadFailure> read_sfv_text(std::string_view text, Report& report) {
  report.fields = field_crc32;
  report.kind = "an SFV file";
  report.runs.emplace_back();
  std::uint64_t number = 0;
  while (!text.empty()) {
    const std::string_view line = next_line(text);
    // Blank and comment lines count too, so that a failure names the line's place in the file.
    ++number;
    if (empty_line(line) || line.starts_with(';')) continue;
    std::string_view path;
    Entry entry;
    entry.line = number;
    if (!parse_file_line(line, path, entry.crc32))
      return ReadFailure{number, "not a line of an SFV file: a path, blanks, and a CRC-32 in 8 hexadecimal digits"};
    if (!add_listed_entry(report, path, entry)) return ReadFailure{number, "too many files in one list"};
  }
  return std::nullopt;
}
