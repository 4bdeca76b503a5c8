// The DOS services fensumd calls, as this host offers them: find first and find next over a 43-byte
// find record, the current directory text, and a byte stream opened in compatibility mode. Results
// are DOS error codes, 0 for success. Names are 8.3 names; paths use this host's '/', or on Windows
// the drive letters and backslashes of DOS itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/file.h"

namespace dos {

using Error = std::uint16_t;

inline constexpr Error ERROR_FILE_NOT_FOUND = 2;
inline constexpr Error ERROR_PATH_NOT_FOUND = 3;
inline constexpr Error ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr Error ERROR_ACCESS_DENIED = 5;
inline constexpr Error ERROR_INVALID_ACCESS = 12;
inline constexpr Error ERROR_NO_MORE_FILES = 18;
inline constexpr Error ERROR_READ_FAULT = 30;
inline constexpr Error ERROR_SHARING_VIOLATION = 32;

// Attributes, in a search's attribute and in the record.
inline constexpr std::uint8_t ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint8_t ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint8_t ATTRIBUTE_SYSTEM = 0x04;

// The find record: 43 bytes as DOS lays out the disk transfer area after a search, little-endian,
// and beside them the true size, which the 32-bit field cannot hold from 4 GiB on, and the whole
// name, whose UTF-8 form may be longer than the field's 12 characters where a name is not ASCII.
inline constexpr std::size_t FIND_STATE = 0;       // 21 bytes kept between find first and find next
inline constexpr std::size_t FIND_ATTRIBUTE = 21;  // 8 bits
inline constexpr std::size_t FIND_TIME = 22;       // 16 bits, packed time of the last write
inline constexpr std::size_t FIND_DATE = 24;       // 16 bits, packed date of the last write
inline constexpr std::size_t FIND_SIZE = 26;       // 32 bits, 0xFFFFFFFF from 4 GiB on
inline constexpr std::size_t FIND_NAME = 30;       // 13 bytes, 8.3 name, NUL-terminated
inline constexpr std::size_t FIND_RECORD_SIZE = 43;

struct FindRecord {
  std::array<std::uint8_t, FIND_RECORD_SIZE> bytes{};
  std::uint64_t size = 0;
  std::string name;
  bool status_failed = false;   // the match's status could not be had: stamp and size are cleared
  bool status_pending = false;  // the search left stamp and size to find_status
};

std::uint16_t find_time(const FindRecord& record);
std::uint16_t find_date(const FindRecord& record);
std::string_view find_name(const FindRecord& record);

// Find first (4Eh): the first regular file whose 8.3 name matches the last component of pattern.
// The directory part is found as stream_open finds it (its spelling as given first), once: the
// search keeps the directory open until its last match. Hidden files match when attribute has
// ATTRIBUTE_HIDDEN, system files when it has ATTRIBUTE_SYSTEM; directories never do. Matches come in
// the order of compare_names of their host names. The directory is read once, here. On a
// POSIX host hidden files are those whose names begin with a dot and there are no system files; on
// Windows the attributes are the file's own, the 8.3 name is the one Windows keeps for the file (or
// its name, where that is 8.3 already), and a file with neither is not seen.
Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record);
// Find next (4Fh): the next match of the search that record holds, into record.
Error find_next(FindRecord& record);
// Where the host's listing gives no status (host::LISTS_STATUS is false), find first and find next
// hand out a match with its stamp and size cleared and status_pending set, so that the search makes
// no call per match: this fills them in, queried now through the search, as DOS reads them from the
// directory entry; a record that is not pending is left as it is. A copy of a record will do, while
// its search lasts (until the next find first), on any thread. A query that fails, or a search that
// has ended, leaves them cleared with status_failed set.
void find_status(FindRecord& record);

// Get current drive and directory (19h, 47h): the host's absolute current directory, "/" at the root;
// on Windows "E:\WORK\SUB", "E:\" at the root (a current directory without a drive letter fails).
Error current_directory(std::string& text);

// A stream opened for reading (3Dh), read (3Fh) and closed (3Eh) without translation.
struct Stream {
  host::File file;
  bool error = false;  // a read failed
};

// Opens with mode "rb", in compatibility mode: reads and writes of others are shared, but an open
// that another process excludes fails with ERROR_SHARING_VIOLATION (on a POSIX host: while another
// process holds an exclusive flock or a write lock on the file). A path that ends in the 8.3 name of
// a match of the latest search, while that search lasts (until the next find first), opens that
// match through the search's directory under the name it was listed with, whatever became of path
// and of the 8.3 names since. Otherwise path is opened: on a POSIX host each directory component and
// the name are taken as spelt, else as the 8.3 name of an entry, else without regard to case, the
// 8.3 names of a directory made once and kept; Windows finds 8.3 names itself.
Error stream_open(std::string_view path, std::string_view mode, Stream& stream);
// Reads count items of item_size bytes; returns the number of whole items read, fewer than count
// only at the end of the file or after a failed read (then stream.error is set).
std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream);
void stream_close(Stream& stream);
// Get file date and time (5700h), and the size (a seek to the end, 4202h), of the open stream.
Error stream_stamp(Stream& stream, std::uint16_t& date, std::uint16_t& time, std::uint64_t& size);

}  // namespace dos
