// Directories of the host: found without regard to case, listed once, in the checker's order.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/unique_fd.h"

namespace host {

// Opens the directory that text names, '/' separating its components: from the root when text
// begins with '/', else from the current directory; an empty text is the current directory. Each
// component is taken as it is spelt when such an entry exists, else the first directory whose name
// equals it without regard to ASCII case, in the order of compare_names. "." and ".." stay what the
// host makes of them; nothing is normalised. Returns 0, or the errno of the step that failed.
int open_directory(std::string_view text, UniqueFd& out);

// The names to try, best first, for a component that is not spelt as an existing directory.
using Alternatives = std::vector<std::string> (*)(int dirfd, std::string_view name);

// Opens the directory that text names as open_directory does, but with the names alternatives gives
// in place of those equal without regard to case. "." and ".." have no alternatives.
int open_directory_with(std::string_view text, UniqueFd& out, Alternatives alternatives);

// All names in the directory (without "." and ".."), sorted by name_before. Returns 0 or an errno.
int list_names(int dirfd, std::vector<std::string>& names);

// The names of the directory equal to name without regard to case, in the order of compare_names.
std::vector<std::string> names_ignoring_case(int dirfd, std::string_view name);

// What the checker needs to know of one entry, links followed.
struct FileInfo {
  bool regular = false;
  std::uint64_t size = 0;
  std::time_t last_write = 0;
};

// Status of the entry name in dirfd, following links. Returns 0 or an errno (a dangling link gives
// ENOENT).
int entry_info(int dirfd, const std::string& name, FileInfo& info);

// Whether a search passes over an entry whose status query gave error and info: one that is not a
// regular file, gone since the listing, or a link that leads nowhere. Any other failure leaves the
// entry a match, since it may be a file that only its open can tell about.
bool passed_over(int error, const FileInfo& info);

// Status of an open descriptor.
int descriptor_info(int fd, FileInfo& info);

}  // namespace host
