// Walking a tree of directories: each directory opened once, below its parent, and listed once,
// with what each entry is, so that a walk never follows a path that changed under it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/directory.h"
#include "host/error.h"

namespace host {

enum class EntryKind : std::uint8_t {
  other,              // a device, a FIFO, a socket, a link that leads nowhere
  regular,            // a regular file, or a link to one
  directory,          // a directory, not through a link
  link_to_directory,  // a symbolic link (on Windows a reparse point) that leads to a directory
};

// One directory of a tree, listed once: the listing its files are opened through (open_entry) and
// its subdirectories below (open_subdirectory), and the kind of each of its entries, in its order.
struct TreeListing {
  Listing listing;
  std::vector<EntryKind> kinds;
};

// Opens the directory that path names, as it is spelt (no case variant is looked for): from the
// root when it begins with a separator, else from the current directory. A link is followed.
Error open_tree_root(std::string_view path, Directory& out);

// Opens the directory name of parent, below it: through a link only when through_link. A name that
// is no longer a directory, or (without through_link) has become a link, gives Error::path_not_found.
Error open_subdirectory(const Directory& parent, std::string_view name, bool through_link, Directory& out);

// Lists every entry of directory ("." and ".." left out) in the order of compare_names, with its
// kind, and moves directory into out's listing. The directory is read once, here; when that fails,
// directory stays as it was. Memory that runs out throws std::bad_alloc.
Error list_tree_directory(Directory& directory, TreeListing& out);

}  // namespace host
