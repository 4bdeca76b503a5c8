/*
 * Lays a match out in the record's byte array, low byte first, and keeps beside it what the fields
 * cannot hold whole: the full size, the full name and the state of the status. Writing a match
 * clears the bytes from the attribute on and passes stamp and size to write_status, so a status
 * found later can replace those alone. The search state in front of the attribute is not touched
 * by either.
 */
#include "int21/find_record.h"

#include <algorithm>

namespace dos {

void put16(FindRecord& record, std::size_t at, std::uint16_t value) {
  record.bytes[at] = static_cast<std::uint8_t>(value);
  record.bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(FindRecord& record, std::size_t at, std::uint32_t value) {
  put16(record, at, static_cast<std::uint16_t>(value));
  put16(record, at + 2, static_cast<std::uint16_t>(value >> 16));
}
std::uint16_t get16(const FindRecord& record, std::size_t at) {
  return static_cast<std::uint16_t>(record.bytes[at] | (record.bytes[at + 1] << 8));
}
std::uint32_t get32(const FindRecord& record, std::size_t at) {
  return get16(record, at) | (static_cast<std::uint32_t>(get16(record, at + 2)) << 16);
}

void write_match(FindRecord& record, std::uint8_t attribute, host::PackedStamp stamp, std::uint64_t size,
                 std::string_view short_name, bool status_failed) {
  // At most FIND_RECORD_SIZE - FIND_NAME - 1 bytes of name go over these zeros, so a NUL is left
  // to end the field.
  std::fill(record.bytes.begin() + FIND_ATTRIBUTE, record.bytes.end(), 0);
  record.bytes[FIND_ATTRIBUTE] = attribute;
  write_status(record, stamp, size, status_failed);
  // The field takes what fits of the name, cut in front of a character, not inside one.
  std::size_t fits = std::min(short_name.size(), FIND_RECORD_SIZE - FIND_NAME - 1);
  while (fits < short_name.size() && fits > 0 && (static_cast<std::uint8_t>(short_name[fits]) & 0xC0) == 0x80) --fits;
  std::copy_n(short_name.begin(), fits, record.bytes.begin() + FIND_NAME);
  record.name = short_name;
}

void write_status(FindRecord& record, host::PackedStamp stamp, std::uint64_t size, bool status_failed) {
  put16(record, FIND_TIME, stamp.time);
  put16(record, FIND_DATE, stamp.date);
  // A plain cast would wrap: 5 GiB would read as 1 GiB.
  put32(record, FIND_SIZE, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
  record.size = size;
  record.status_failed = status_failed;
  // A failed query ends the wait too; status_failed alone tells it from a good one.
  record.status_pending = false;
}

std::uint16_t find_time(const FindRecord& record) { return get16(record, FIND_TIME); }
std::uint16_t find_date(const FindRecord& record) { return get16(record, FIND_DATE); }
std::string_view find_name(const FindRecord& record) { return record.name; }

}  // namespace dos
