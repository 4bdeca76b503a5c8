// Directories of the host: found without regard to case, listed once, in the checker's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"
#include "host/stamp.h"

#if defined(_WIN32)
#include "host/win32/directory_handle.h"
#else
#include "host/posix/directory_handle.h"
#endif

namespace host {

// Attribute bits of an entry, DOS's, OS/2's and Win32's alike.
inline constexpr std::uint32_t ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t ATTRIBUTE_ARCHIVE = 0x20;

// Whether the host keeps an 8.3 name for each file (Windows does); elsewhere they must be made.
#if defined(_WIN32)
inline constexpr bool KEEPS_SHORT_NAMES = true;
#else
inline constexpr bool KEEPS_SHORT_NAMES = false;
#endif

// Whether a listing gives each entry's status without another call (Windows' does); elsewhere
// entry_status queries it, one call per entry.
#if defined(_WIN32)
inline constexpr bool LISTS_STATUS = true;
#else
inline constexpr bool LISTS_STATUS = false;
#endif

// The names to try, best first, for a path component that is not spelt as an existing entry of
// directory. Windows, which finds case variants and its 8.3 names itself, asks only where it finds
// no directory of the name as spelt.
using Lookup = std::vector<std::string> (*)(const Directory& directory, std::string_view name);

// What the checker needs to know of a file, links followed.
struct Status {
  bool regular = false;
  std::uint64_t size = 0;
  PackedStamp stamp;  // last write, local time
};

struct Entry {
  std::string name;              // as the file system keeps it
  std::string short_name;        // the 8.3 name the host keeps, where it keeps one and it was asked for
  std::uint32_t attributes = 0;  // here ATTRIBUTE_HIDDEN for a name that begins with a dot
  bool regular = false;          // a regular file when it was listed, links followed
  Status listed;                 // the status where the listing gives it (Windows), else cleared
};

// One look at a directory, a snapshot: the directory itself, kept open, and its entries. The
// entries are opened through it under the names listed (open_entry), so that nothing that happens
// to the path that named the directory changes which files they are.
struct Listing {
  Directory directory;
  std::vector<Entry> entries;
};

// Lists the entries of directory (a path's directory part, empty for the current directory; found
// as open_directory finds it) whose names match name_pattern as this host matches names: here as
// wildcard_match does, on Windows as FindFirstFileExW does. short_names asks for Entry::short_name.
// Entries come in the order of compare_names. What each is comes from the listing's own entry
// types, and from a status query only where the file system gives none (or for a link). The
// directory is read once, here. Gives a cleared list when nothing matches; an error tells of the
// directory. Memory that runs out, here or in the host's open or reading of the directory, throws
// std::bad_alloc (see list_names).
Error list_matches(std::string_view directory, std::string_view name_pattern, bool short_names, Lookup lookup,
                   Listing& out);

// The status of one entry of listing. Here it is queried now; on Windows it is what the listing gave.
Error entry_status(const Listing& listing, const Entry& entry, Status& status);

// Opens the directory that text names, each separator (PATH_SEPARATORS) ending a component: from
// the root when text begins with one, else from the current directory; an empty text is the current
// directory. Each component is taken as it is spelt when such an entry exists, else as the first of
// the alternatives lookup gives that is a directory. "." and ".." stay what the host makes of them;
// nothing is normalised. Memory that runs out in the host's open of a component throws
// std::bad_alloc, as in list_names.
Error open_directory(std::string_view text, Directory& out, Lookup lookup);

// All names in the directory (without "." and ".."), sorted by name_before. Memory that runs out
// while the directory is read, in this process or in the host's reading of it, throws
// std::bad_alloc: a directory that exists is never taken for one that does not.
Error list_names(const Directory& directory, std::vector<std::string>& names);

// The names of the directory equal to name without regard to case, in the order of compare_names.
std::vector<std::string> names_ignoring_case(const Directory& directory, std::string_view name);

// What tells one directory from another, and one state of it from a later one: a directory
// replaced, or one changed since, has another identity.
struct Identity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const Identity&) const = default;
};
Error directory_identity(const Directory& directory, Identity& identity);

}  // namespace host
