// The matches of a search found again by name: the platforms' opens take a path, as the systems'
// own calls do, and a path that ends in the name of a match of the open search opens that match,
// through the search's directory, whatever became of the path since.
//
// The threads that read matches ahead look names up while the main thread hands out more matches:
// the index is made with the search, before its first match is handed out, and only read after;
// handing out a match changes nothing in it. It goes only with its search, by the next search or a
// close, which the programs make once every pass of the search has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// The names of a search's matches, each beside its place in the search, in byte order.
struct FoundNames {
  std::vector<std::pair<std::string, std::size_t>> sorted;
};

inline constexpr std::size_t NOT_A_MATCH = SIZE_MAX;

// The index of names, where names[i] is the name match i is handed out under.
FoundNames index_found_names(std::vector<std::string> names);

// The place of the match whose name is the last component of path, spelt alike; NOT_A_MATCH when no
// match has that name.
std::size_t find_found_name(const FoundNames& names, std::string_view path);

}  // namespace host
