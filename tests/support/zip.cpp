/*
 * Builds a zip archive in memory in one pass over the members, growing the local entries and the
 * central directory side by side and joining them at the end.
 */
#include "tests/support/zip.h"

#include "tests/support/report.h"

// Lowest byte first; bits beyond the width are dropped, so 0x12345 in 2 bytes gives 45 23.
std::string le_bytes(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

std::string zip_extra(std::uint16_t id, std::string_view data) {
  return le_bytes(id, 2) + le_bytes(data.size(), 2) + std::string(data);
}

std::string zip_archive(const std::vector<ZipMember>& members, std::string_view before) {
  std::string local, central;
  for (const ZipMember& m : members) {
    const std::uint32_t crc = crc32_iso_hdlc(m.data);
    // Taken before local grows: after a first member with a 1-byte name and 3 data bytes, the
    // second starts at 30 + 1 + 3 = 34.
    const std::uint64_t offset = local.size(), size = m.data.size();
    local += le_bytes(0x04034b50, 4) + le_bytes(10, 2) + le_bytes(m.flags, 2) + le_bytes(0, 2) + le_bytes(m.time, 2) +
             le_bytes(m.date, 2) + le_bytes(crc, 4) + le_bytes(size, 4) + le_bytes(size, 4) +
             le_bytes(m.name.size(), 2) + le_bytes(0, 2) + m.name + m.data;
    // Only this entry carries m.extra; the local header gives its extra length as 0.
    central += le_bytes(0x02014b50, 4) + le_bytes(20, 1) + le_bytes(m.system, 1) + le_bytes(10, 2) +
               le_bytes(m.flags, 2) + le_bytes(0, 2) + le_bytes(m.time, 2) + le_bytes(m.date, 2) + le_bytes(crc, 4) +
               le_bytes(size, 4) + le_bytes(size, 4) + le_bytes(m.name.size(), 2) + le_bytes(m.extra.size(), 2) +
               le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(m.attributes, 4) + le_bytes(offset, 4) +
               m.name + m.extra;
  }
  // local.size() doubles as the offset where the central directory starts.
  return std::string(before) + local + central + le_bytes(0x06054b50, 4) + le_bytes(0, 2) + le_bytes(0, 2) +
         le_bytes(members.size(), 2) + le_bytes(members.size(), 2) + le_bytes(central.size(), 4) +
         le_bytes(local.size(), 4) + le_bytes(0, 2);
}
