// Listing ahead of the walk: the directories the walk comes to next, in its order, opened and listed
// on threads of their own while the walk hands out the files of those before them. The walk takes
// each as it comes to it, with what its open and listing gave, so that what it reports is what it
// reports listing each itself; only the moment of each listing is earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "host/directory.h"
#include "host/error.h"
#include "host/tree.h"

struct TreeWalk;

// A directory's listing and its path, ending in a separator, as the passes of its files share
// them: each pass makes its file's path on the thread that runs it.
struct ListedDirectory {
  host::TreeListing tree;
  std::string path;
  const TreeWalk* walk = nullptr;
};

// The directories a walked directory lies below, itself first: a directory among them is a loop.
struct Ancestry {
  std::uint64_t device = 0, inode = 0;
  std::shared_ptr<const Ancestry> up;
};

bool in_ancestry(const Ancestry* ancestry, const host::Identity& identity);

// What the walk asks of the directories below one it walks, as it asks it of each entry.
struct WalkRules {
  const TreeWalk* walk = nullptr;  // its options and excludes
  std::uint64_t device = 0;        // the DIR's file system
  std::size_t root_length = 0;     // of the DIR's prefix, at the head of every path
};

// Whether name, an entry of the directory at path (ending in a separator), is left out by the
// walk's excludes.
bool left_out_of_walk(const WalkRules& rules, std::string_view path, std::string_view name, bool directory);

// Whether entry i of listed, a directory the walk walks, is a subdirectory the walk opens: a
// directory, or a link to one followed, not left out. Left out entries are not counted here.
bool opened_by_walk(const WalkRules& rules, const ListedDirectory& listed, std::size_t i);

// What a subdirectory's open and listing gave.
struct ListedAhead {
  host::Error error = host::Error::none;  // of its open, its identity or its listing
  std::exception_ptr thrown;              // what they threw (memory that ran out)
  host::Identity identity{};
  std::shared_ptr<ListedDirectory> listed;   // its listing, where the walk enters it
  std::shared_ptr<const Ancestry> ancestry;  // its own, where it is listed
};

struct ListingAhead;
struct ListingAheadEnd {
  void operator()(ListingAhead* ahead) const;  // waits for the listings under way, drops the rest
};
using ListingAheadPtr = std::unique_ptr<ListingAhead, ListingAheadEnd>;

// Starts threads that list up to window directories ahead of the walk (each holds its descriptor
// until the walk takes it, and one more while it is listed); none where no thread can be made.
ListingAheadPtr start_listing_ahead(const WalkRules& rules, std::size_t threads, std::size_t window);

// The descriptors that listing ahead may hold at once.
std::size_t descriptors_ahead(const ListingAhead& ahead);

// Puts the subdirectories that the walk opens of listed, from entry from on, before every directory
// due to be listed: the walk comes to them first. ancestry: listed's own.
void list_first(ListingAhead& ahead, const std::shared_ptr<ListedDirectory>& listed, std::size_t from,
                const std::shared_ptr<const Ancestry>& ancestry);

// The walk comes to entry i of parent: gives what its open and listing gave (listed here where no
// thread has taken it yet, waited for where one has); the subdirectories of a listing come next,
// before the directories due after it. False where it is not the directory due next.
bool take_listed(ListingAhead& ahead, const ListedDirectory* parent, std::size_t i, ListedAhead& out);
