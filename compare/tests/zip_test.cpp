// The zip reader on archives made byte by byte: what each member is read as, and where a damaged
// archive is said to be damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compare/zip.h"
#include "tests/support/zip.h"

namespace {

// The members as "path size CRC stamp" lines, with an " outside" mark, and "exact stamps" where no
// stamp is a DOS stamp; or the failure.
std::string described(const std::string& archive) {
  const ZipSource source{archive.size(), [&archive](std::uint64_t offset, std::span<std::uint8_t> out) {
                           if (offset > archive.size() || archive.size() - offset < out.size()) return false;
                           std::memcpy(out.data(), archive.data() + offset, out.size());
                           return true;
                         }};
  Report report;
  if (const auto failure = read_zip(source, report)) return failure->message;
  std::string out;
  for (const Entry& e : report.entries) {
    char line[160];
    std::snprintf(line, sizeof line, " %llu %08X %04d-%02d-%02d %02d:%02d:%02d%s\n",
                  static_cast<unsigned long long>(e.size), static_cast<unsigned>(e.crc32), 1900 + e.stamp.year,
                  e.stamp.month, e.stamp.day, e.stamp.hour, e.stamp.minute, e.stamp.second,
                  e.outcome == Outcome::outside ? " outside" : "");
    out += std::string(entry_path(report, e)) + line;
  }
  return out + (report.entries.empty() || report.rounded_stamps ? "" : "exact stamps\n");
}

TEST(ZipReader, MembersAsTheirArchiversWroteThem) {
  // 2026-12-06 12:36:20 UTC in the extended-time field; the tests run in UTC.
  const std::string extended_time = zip_extra(0x5455, "\x01" + le_bytes(1796560580, 4));
  // A UTF-8 name for the stored name "caf\x82" (whose CRC-32 is 71D308CB), and one whose CRC is another's.
  const std::string unicode_path = zip_extra(0x7075, "\x01" + le_bytes(0x71D308CB, 4) + "Caf\xC3\xA9 (UTF-8)");
  const std::string stale_path = zip_extra(0x7075, "\x01" + le_bytes(0xE8B7BE43, 4) + "stale");
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    const char* expected;
  };
  const Case cases[] = {
      {"a DOS stamp, to 2 seconds", {{"a.txt", "a"}}, "a.txt 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"the extended-time field's stamp",
       {{.name = "a", .data = "a", .extra = extended_time}},
       "a 1 E8B7BE43 2026-12-06 12:36:20\nexact stamps\n"},
      {"code page 437 where nothing marks UTF-8", {{"caf\x82", "a"}}, "caf\xC3\xA9 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"UTF-8 where the flag says so",
       {{.name = "caf\xC3\xA9", .data = "a", .flags = 1 << 11}},
       "caf\xC3\xA9 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"a Unix archiver's bytes as they stand",
       {{.name = "caf\xC3\xA9", .data = "a", .system = 3, .attributes = 0100644u << 16}},
       "caf\xC3\xA9 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"the Unicode path field over a name whose CRC it gives",
       {{.name = "caf\x82", .data = "a", .extra = unicode_path}, {.name = "other", .data = "a", .extra = stale_path}},
       "Caf\xC3\xA9 (UTF-8) 1 E8B7BE43 1992-07-25 14:05:36\nother 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"directories and empty names left out",
       {{"d/", ""},
        {.name = "e", .data = "", .attributes = 0x10},
        {.name = "u", .system = 3, .attributes = 040755u << 16},
        {"", "x"},
        {"d/f", "a"}},
       "d/f 1 E8B7BE43 1992-07-25 14:05:36\n"},
      {"paths that leave the root",
       {{"../up", "a"}, {"/abs", "a"}, {"C:/drive", "a"}, {"a/../../x", "a"}, {"a/..b", "a"}},
       "../up 1 E8B7BE43 1992-07-25 14:05:36 outside\n/abs 1 E8B7BE43 1992-07-25 14:05:36 outside\n"
       "C:/drive 1 E8B7BE43 1992-07-25 14:05:36 outside\n../x 1 E8B7BE43 1992-07-25 14:05:36 outside\n"
       "a/..b 1 E8B7BE43 1992-07-25 14:05:36\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(zip_archive(c.members)), c.expected) << c.what;
  // Bytes before the archive (a program it was appended to), its offsets not moved.
  EXPECT_EQ(described(zip_archive({{"a.txt", "a"}}, "MZ a program")), "a.txt 1 E8B7BE43 1992-07-25 14:05:36\n");
}

TEST(ZipReader, Zip64SizesAndRecords) {
  // A member whose size is in its zip64 field, behind zip64 end records.
  std::string archive = zip_archive({{.name = "big", .data = "a", .extra = zip_extra(0x0001, le_bytes(1, 8))}});
  const std::size_t central = archive.find("PK\x01\x02");
  archive.replace(central + 24, 4, le_bytes(0xFFFFFFFF, 4));  // the uncompressed size in the zip64 field
  const std::size_t end = archive.rfind("PK\x05\x06");
  const std::string zip64_end = le_bytes(0x06064b50, 4) + le_bytes(44, 8) + le_bytes(45, 2) + le_bytes(45, 2) +
                                le_bytes(0, 4) + le_bytes(0, 4) + le_bytes(1, 8) + le_bytes(1, 8) +
                                le_bytes(end - central, 8) + le_bytes(central, 8);
  const std::string locator = le_bytes(0x07064b50, 4) + le_bytes(0, 4) + le_bytes(end, 8) + le_bytes(1, 4);
  std::string record = archive.substr(end);
  record.replace(10, 2, le_bytes(0xFFFF, 2));
  const std::string zip64 = archive.substr(0, end) + zip64_end + locator + record;
  EXPECT_EQ(described(zip64), "big 1 E8B7BE43 1992-07-25 14:05:36\n");
  // Without the zip64 field the size has no place.
  std::string lacking = zip_archive({{"big", "a"}});
  lacking.replace(lacking.find("PK\x01\x02") + 24, 4, le_bytes(0xFFFFFFFF, 4));
  EXPECT_EQ(described(lacking),
            "damaged zip archive: central directory entry 1 at offset 34: its size is in a zip64 field it lacks");
}

TEST(ZipReader, DamageIsSaidWhere) {
  const std::string good = zip_archive({{"a", "a"}, {"b", "b"}});
  const std::size_t central = good.find("PK\x01\x02"), end = good.rfind("PK\x05\x06");
  struct Case {
    const char* what;
    std::string archive;
    const char* expected;
  };
  std::string count = good, second = good, extra = zip_archive({{.name = "a", .data = "a", .extra = "\x01\x00\x09"}});
  count.replace(end + 10, 2, le_bytes(3, 2));
  second.replace(central + 47, 4, "XXXX");  // the second entry's signature
  const Case cases[] = {
      {"empty", "", "damaged zip archive: too short for a zip archive: no end of central directory record"},
      {"no end record", good.substr(0, end),
       "damaged zip archive: no end of central directory record in its last 158 bytes"},
      {"a count that does not agree", count,
       "damaged zip archive: the central directory at offset 64 holds 2 entries, its end record says 3"},
      {"an entry's signature", second,
       "damaged zip archive: central directory entry 2 at offset 111: not a central directory entry"},
      {"a cut-off extra field", extra,
       "damaged zip archive: central directory entry 1 at offset 32: a cut-off extra field"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.archive), c.expected) << c.what;
  EXPECT_EQ(described(zip_archive({})), "");
}

}  // namespace
