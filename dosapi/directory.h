// Directories as DOS shows them: each entry with its 8.3 name, found by that name too.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/unique_fd.h"

namespace dos {

// One directory's entries in the order of host::compare_names, with their 8.3 names.
struct DirectoryView {
  std::vector<std::string> host_names;
  std::vector<std::string> short_names;  // parallel to host_names; empty where none could be made
  std::unordered_map<std::string, std::size_t> by_short_name;
};

// Makes the view of the open directory dirfd from a fresh listing and keeps it for later lookups.
// Returns 0 or an errno.
int refresh_view(int dirfd, std::shared_ptr<const DirectoryView>& view);

// The kept view of dirfd's directory, made when none is kept. Returns 0 or an errno.
int view_of(int dirfd, std::shared_ptr<const DirectoryView>& view);

// The host names that name may stand for in dirfd's directory, best first: the entry whose 8.3
// name it is, then those equal to it without regard to case, in the order of compare_names. Empty
// when there is none, even in a view made afresh.
std::vector<std::string> host_names_for(int dirfd, std::string_view name);

// Opens the directory that text names, '/' separating its components: from the root when text
// begins with '/', else from the current directory. Each component is taken as spelt when such a
// directory exists, else as the first of host_names_for that is a directory. Returns 0, or the errno of the step that
// failed.
int open_dos_directory(std::string_view text, host::UniqueFd& out);

}  // namespace dos
