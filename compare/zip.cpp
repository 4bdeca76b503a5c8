/*
 * Reads a zip archive's central directory into a report, one entry a member, without opening the
 * members' data. Control starts at the archive's tail: read_archive finds the end record, lets a
 * zip64 record replace its numbers, settles where the directory begins and loads it whole, then
 * read_members walks it entry by entry. The functions share no state but the source and the report
 * handed down. A failure comes back as a Damage, which read_zip turns into the message its caller
 * sees; members added before it stay in the report.
 */
#include "compare/zip.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "compare/listing.h"
#include "crc/crc_engine.h"

namespace {

// Signatures as le32 reads them, low byte first: the bytes P, K, 5, 6 are 0x50, 0x4b, 0x05, 0x06
// and give 0x06054b50.
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::size_t END_SIZE = 22, ZIP64_END_SIZE = 56, ZIP64_LOCATOR_SIZE = 20, CENTRAL_SIZE = 46;
constexpr std::size_t MOST_COMMENT = 0xFFFF;

constexpr std::uint16_t ZIP64_FIELD = 0x0001, EXTENDED_TIME_FIELD = 0x5455, UNICODE_PATH_FIELD = 0x7075;
constexpr std::uint16_t UTF8_FLAG = 1 << 11;
// The systems that "version made by" names, of those whose names are read otherwise.
constexpr std::uint8_t DOS_HOST = 0, UNIX_HOST = 3, MACOS_HOST = 19;

// The upper half of code page 437, the code points of bytes 0x80 to 0xFF.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Checks no bounds, nor do le32 and le64, so the caller must first know that the bytes are there.
// The bytes 0x34 0x12 give 0x1234.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}
// Each half is widened before the shift: shifting a 32-bit value by 32 would be undefined.
std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(le32(b, at)) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

// Bytes below 0x80 stand for themselves; the others go through the table and become two or three
// bytes of UTF-8. Byte 0x80 is U+00C7, written C3 87; byte 0xB0 is U+2591, written E2 96 91. The
// table holds nothing that needs four.
std::string cp437_to_utf8(std::span<const std::uint8_t> name) {
  std::string out;
  out.reserve(name.size());
  for (std::uint8_t byte : name) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      continue;
    }
    const char16_t code = CP437_HIGH[byte - 0x80];
    if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
    } else {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// The usual CRC-32, begun with all ones and inverted at the end, as the Unicode path field keeps
// it of the name it belongs to. No bytes give 0.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : bytes) crc = crc32_table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The date packs the years since 1980 above 4 bits of month and 5 of day, while a Stamp counts
// from 1900, hence the 80. Date 0x5821 gives year 124 (2024), month 1, day 1. Nothing is checked:
// a date of 0 gives month 0 and day 0.
Stamp stamp_of_dos(std::uint16_t date, std::uint16_t time) {
  return Stamp{static_cast<std::uint16_t>((date >> 9) + 80), static_cast<std::uint8_t>(date >> 5 & 0x0F),
               static_cast<std::uint8_t>(date & 0x1F),       static_cast<std::uint8_t>(time >> 11),
               static_cast<std::uint8_t>(time >> 5 & 0x3F),  static_cast<std::uint8_t>((time & 0x1F) * 2)};
}

// A moment in seconds since 1970 as the programs show a file's stamp: local time, to 2 seconds,
// within the years the packed form holds.
std::optional<Stamp> local_stamp(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  // 1980 to 2107, what seven bits of years since 1980 can say. Outside them the caller falls back
  // on the DOS stamp.
  if (tm.tm_year < 80 || tm.tm_year > 207) return std::nullopt;
  // A leap second, 60, counts as 59; then the odd second is dropped, so 37 becomes 36 and compares
  // equal to a DOS stamp of the same moment.
  const int second = std::min(tm.tm_sec, 59) / 2 * 2;
  return Stamp{static_cast<std::uint16_t>(tm.tm_year), static_cast<std::uint8_t>(tm.tm_mon + 1),
               static_cast<std::uint8_t>(tm.tm_mday),  static_cast<std::uint8_t>(tm.tm_hour),
               static_cast<std::uint8_t>(tm.tm_min),   static_cast<std::uint8_t>(second)};
}

// Whether a member's path, as named, would leave the directory it is extracted into.
bool leaves_root(std::string_view name) {
  if (name.starts_with('/') || name.starts_with('\\')) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    // Only whole components count, and any ".." is enough, even where the path would come back
    // inside: "a/../b" leaves, "..a" doesn't.
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

struct Damage {
  std::string message;
};

std::string at_offset(std::uint64_t offset) { return " at offset " + std::to_string(offset); }

// The members of the central directory in cd, which began at offset in the archive.
std::optional<Damage> read_members(std::span<const std::uint8_t> cd, std::uint64_t offset, std::uint64_t expected,
                                   Report& report) {
  std::size_t at = 0;
  std::uint64_t number = 0;
  while (at < cd.size()) {
    ++number;
    const std::string where = "central directory entry " + std::to_string(number) + at_offset(offset + at);
    // The size is tested first, so that le32 never reads past the end and the subtraction of
    // CENTRAL_SIZE below can't wrap.
    if (cd.size() - at < CENTRAL_SIZE || le32(cd, at) != CENTRAL_SIGNATURE)
      return Damage{where + ": not a central directory entry"};
    const std::span<const std::uint8_t> head = cd.subspan(at, CENTRAL_SIZE);
    const std::uint8_t host_system = head[5];
    const std::uint16_t flags = le16(head, 8), time = le16(head, 12), date = le16(head, 14);
    const std::uint32_t crc = le32(head, 16);
    std::uint64_t size = le32(head, 24);
    const std::uint32_t compressed = le32(head, 20), local = le32(head, 42);
    const std::uint16_t disk = le16(head, 34);
    const std::size_t name_length = le16(head, 28), extra_length = le16(head, 30), comment_length = le16(head, 32);
    const std::uint32_t attributes = le32(head, 38);
    if (cd.size() - at - CENTRAL_SIZE < name_length + extra_length + comment_length)
      return Damage{where + ": its name, extra field or comment runs past the central directory"};
    const std::span<const std::uint8_t> name = cd.subspan(at + CENTRAL_SIZE, name_length);
    std::span<const std::uint8_t> extra = cd.subspan(at + CENTRAL_SIZE + name_length, extra_length);
    // Moves on to the next entry before this one is judged, so the continue for directories can't
    // meet the same entry again. The text in where was made earlier and still names this entry's
    // start.
    at += CENTRAL_SIZE + name_length + extra_length + comment_length;

    std::optional<std::int64_t> modified;
    std::optional<std::string> unicode_name;
    bool zip64_seen = false;
    while (!extra.empty()) {
      if (extra.size() < 4) return Damage{where + ": a cut-off extra field"};
      const std::uint16_t id = le16(extra, 0);
      const std::size_t length = le16(extra, 2);
      if (extra.size() - 4 < length) return Damage{where + ": an extra field runs past its entry"};
      const std::span<const std::uint8_t> data = extra.subspan(4, length);
      extra = extra.subspan(4 + length);
      if (id == ZIP64_FIELD) {
        // The values too large for their places, in this order, each where its place is full.
        std::size_t k = 0;
        // Takes the next 8 bytes, and k moves only for a value that is really there. With size and
        // local full but compressed not, the field holds 16 bytes: the size, then the local
        // header's offset.
        auto take = [&](std::uint64_t& value) {
          if (data.size() - k < 8) return false;
          value = le64(data, k);
          k += 8;
          return true;
        };
        std::uint64_t ignored = 0;
        if ((size == 0xFFFFFFFF && !take(size)) || (compressed == 0xFFFFFFFF && !take(ignored)) ||
            (local == 0xFFFFFFFF && !take(ignored)))
          return Damage{where + ": its zip64 field is too short"};
        zip64_seen = true;
      } else if (id == EXTENDED_TIME_FIELD && length >= 5 && (data[0] & 1)) {
        // Bit 0 of the first byte says that a modification time follows. It is signed: 0xFFFFFFFF
        // is one second before 1970, not a date in 2106, and local_stamp then turns it down.
        modified = static_cast<std::int32_t>(le32(data, 1));
      } else if (id == UNICODE_PATH_FIELD && length >= 5 && data[0] == 1 && le32(data, 1) == crc32_of(name)) {
        // After the version byte and the checksum comes the UTF-8 name. The checksum is that of
        // the entry's plain name, so a field left behind when the member was renamed is passed
        // over.
        unicode_name = std::string(reinterpret_cast<const char*>(data.data()) + 5, data.size() - 5);
      }
    }
    if (size == 0xFFFFFFFF && !zip64_seen) return Damage{where + ": its size is in a zip64 field it lacks"};
    // 0xFFFF means that the disk's number is in the zip64 field; it is let through without being
    // looked up.
    if (disk != 0 && disk != 0xFFFF) return Damage{where + ": the member is on another disk"};

    // A name not marked UTF-8 is CP437, but where a Unix or macOS archiver wrote its files' own
    // names: bytes as they stand.
    const bool own_bytes = (flags & UTF8_FLAG) != 0 || host_system == UNIX_HOST || host_system == MACOS_HOST;
    std::string path = unicode_name ? *unicode_name
                       : own_bytes  ? std::string(reinterpret_cast<const char*>(name.data()), name.size())
                                    : cp437_to_utf8(name);
    // Directories: a name that ends in a separator, or marked so by DOS or Unix attributes.
    const bool directory = path.ends_with('/') || path.ends_with('\\') ||
                           (host_system == DOS_HOST && (attributes & 0x10) != 0) ||
                           (host_system == UNIX_HOST && (attributes >> 16 & 0170000) == 0040000);
    // Skipped entries have already been counted in number, so the total can still be held against
    // the end record's.
    if (path.empty() || directory) continue;
    Entry entry;
    entry.line = number;
    // Both are the uncompressed size, from the zip64 field where the 32-bit place was full.
    entry.size = entry.bytes = size;
    entry.crc32 = crc;
    entry.stamp = stamp_of_dos(date, time);
    // Empty when there is no extended time or local_stamp refuses it. One kept member without an
    // exact stamp is enough to mark the whole report's stamps as rounded.
    const std::optional<Stamp> exact = modified ? local_stamp(*modified) : std::nullopt;
    if (exact)
      entry.stamp = *exact;
    else
      report.rounded_stamps = true;
    if (leaves_root(path)) {
      entry.outcome = Outcome::outside;
      // The message is kept as an offset and a length into report.text, so the offset must be
      // taken before the text grows.
      entry.message = report.text.size();
      report.text += "path leaves the archive";
      entry.message_length = static_cast<std::uint32_t>(report.text.size() - entry.message);
    }
    if (!add_listed_entry(report, path, entry)) return Damage{where + ": too many members"};
  }
  // Catches a directory that ends neatly between two entries yet has too few or too many, which no
  // check inside the loop can see.
  if (number != expected)
    return Damage{"the central directory" + at_offset(offset) + " holds " + std::to_string(number) +
                  " entries, its end record says " + std::to_string(expected)};
  return std::nullopt;
}

std::optional<Damage> read_archive(const ZipSource& source, Report& report) {
  // The end record: the last one among the archive's final bytes, which hold it and its comment of
  // at most 65,535 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(source.size, END_SIZE + MOST_COMMENT);
  if (tail_size < END_SIZE) return Damage{"too short for a zip archive: no end of central directory record"};
  std::vector<std::uint8_t> tail(tail_size);
  const std::uint64_t tail_at = source.size - tail_size;
  if (!source.read(tail_at, tail)) return Damage{"can't read its last " + std::to_string(tail_size) + " bytes"};
  // One past the last place where a record fits, since the loop's test lowers end before the body
  // uses it. In an archive of 22 bytes end starts at 1 and only place 0 is tried.
  std::size_t end = tail_size - END_SIZE + 1;
  bool found = false;
  // Searching backwards makes the first hit the last record. Its comment must fit in the tail,
  // which turns down most chance signatures; bytes after the comment are allowed.
  while (end-- > 0)
    if (le32(tail, end) == END_SIGNATURE && end + END_SIZE + le16(tail, end + 20) <= tail_size) {
      found = true;
      break;
    }
  if (!found) return Damage{"no end of central directory record in its last " + std::to_string(tail_size) + " bytes"};
  const std::uint64_t end_at = tail_at + end;
  const std::span<const std::uint8_t> record = std::span<const std::uint8_t>(tail).subspan(end, END_SIZE);
  std::uint64_t entries = le16(record, 10), cd_size = le32(record, 12), cd_at = le32(record, 16);
  bool zip64 = false;
  bool several_disks = le16(record, 4) != 0 || le16(record, 6) != 0;

  // A zip64 end record, found through the locator just before the end record.
  if (end_at >= ZIP64_LOCATOR_SIZE) {
    std::uint8_t locator[ZIP64_LOCATOR_SIZE];
    const std::uint64_t locator_at = end_at - ZIP64_LOCATOR_SIZE;
    if (!source.read(locator_at, locator)) return Damage{"can't read" + at_offset(locator_at)};
    // Without the signature these 20 bytes are something else, and the end record's own numbers
    // stand.
    if (le32(locator, 0) == ZIP64_LOCATOR_SIGNATURE) {
      const std::uint64_t zip64_at = le64(locator, 8);
      std::uint8_t zip64_end[ZIP64_END_SIZE];
      // The whole record must lie before its locator. The first test keeps the subtraction in the
      // second from wrapping, and the read comes only after both.
      if (zip64_at > locator_at || locator_at - zip64_at < ZIP64_END_SIZE || !source.read(zip64_at, zip64_end) ||
          le32(zip64_end, 0) != ZIP64_END_SIGNATURE)
        return Damage{"no zip64 end of central directory record" + at_offset(zip64_at) + ", where its locator" +
                      at_offset(locator_at) + " points"};
      several_disks = several_disks || le32(zip64_end, 16) != 0 || le32(zip64_end, 20) != 0;
      entries = le64(zip64_end, 32);
      cd_size = le64(zip64_end, 40);
      cd_at = le64(zip64_end, 48);
      zip64 = true;
      // Compared by subtraction, as cd_at + cd_size could overflow 64 bits with numbers taken from
      // the archive.
      if (cd_at > zip64_at || zip64_at - cd_at < cd_size)
        return Damage{"the central directory" + at_offset(cd_at) + " of " + std::to_string(cd_size) +
                      " bytes runs past the zip64 end record" + at_offset(zip64_at)};
    }
  }
  if (several_disks) return Damage{"an archive spanning several disks"};
  // Keeps end_at - cd_size below from wrapping, and the buffer for the directory from being larger
  // than the archive itself.
  if (cd_size > end_at)
    return Damage{"the central directory's size, " + std::to_string(cd_size) +
                  ", is larger than the archive before its end record" + at_offset(end_at)};
  // Bytes before the archive (a self-extracting program) move its offsets: the directory then ends
  // where its end record begins.
  auto directory_at = [&](std::uint64_t at) {
    std::uint8_t signature[4];
    if (at > source.size || source.size - at < cd_size) return false;
    // A directory shorter than a signature is found where it is said to be, and then read as damaged.
    if (cd_size < sizeof signature) return true;
    return source.read(at, signature) && le32(signature, 0) == CENTRAL_SIGNATURE;
  };
  if (!directory_at(cd_at)) {
    // With a program of 1,000 bytes in front, a directory said to be at 5,000 is at 6,000: if its
    // size is 200 and the end record is at 6,200, 6,200 - 200 finds it. In a zip64 archive the
    // zip64 record and locator lie between the two, so this sum wouldn't give the start.
    const std::uint64_t moved = end_at - cd_size;
    if (!zip64 && directory_at(moved))
      cd_at = moved;
    else
      return Damage{"no central directory" + at_offset(cd_at) + ", where the end record" + at_offset(end_at) +
                    " points"};
  }
  std::vector<std::uint8_t> cd(cd_size);
  // An empty archive has nothing to read; read_members then only checks that no entries were
  // promised.
  if (!cd.empty() && !source.read(cd_at, cd)) return Damage{"can't read the central directory" + at_offset(cd_at)};
  return read_members(cd, cd_at, entries, report);
}

}  // namespace

// Looks at the very start only, so an archive behind a self-extracting program isn't recognised
// here, though read_archive can read one.
bool looks_like_zip(std::string_view first_bytes) {
  return first_bytes.starts_with(std::string_view("PK\3\4", 4)) ||
         first_bytes.starts_with(std::string_view("PK\5\6", 4));
}

std::optional<ReadFailure> read_zip(const ZipSource& source, Report& report) {
  report.fields = field_size | field_crc32 | field_stamp;
  report.kind = "a zip archive";
  // Its members pair below its own root, as they are extracted.
  Run run;
  run.tree = true;
  run.places.emplace_back();
  report.runs.push_back(std::move(run));
  report.tree = true;
  if (const std::optional<Damage> damage = read_archive(source, report))
    return ReadFailure{0, "damaged zip archive: " + damage->message};
  return std::nullopt;
}
