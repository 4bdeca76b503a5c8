// Directories as DOS shows them: each entry with its 8.3 name, found by that name too.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/directory.h"

namespace dos {

// One directory's entries in the order of compare_names, with their 8.3 names.
struct DirectoryView {
  std::vector<std::string> host_names;
  std::vector<std::string> short_names;  // parallel to host_names; empty where none could be made
  std::unordered_map<std::string, std::size_t> by_short_name;
};

// Makes the view of directory from host_names, all its names as a fresh listing gave them, and keeps
// it for later lookups.
host::Error refresh_view(const host::Directory& directory, std::vector<std::string> host_names,
                         std::shared_ptr<const DirectoryView>& view);

// The kept view of directory, made from a fresh listing when none is kept for it as it is now.
host::Error view_of(const host::Directory& directory, std::shared_ptr<const DirectoryView>& view);

// The host names that name may stand for in directory, best first: the entry whose 8.3 name it is,
// then those equal to it without regard to case, in the order of compare_names; where there is
// none, even in a view made afresh, those of the name as DOS reads it (dos_reading), so that a path
// DOS finds is found here too. Empty when there is none of either. On a host that finds its 8.3
// names and case variants itself (Windows), only the DOS reading, for the host to find.
std::vector<std::string> host_names_for(const host::Directory& directory, std::string_view name);

}  // namespace dos
