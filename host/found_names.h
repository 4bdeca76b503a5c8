// The matches of a search found again by name: the platforms' opens take a path, as the systems'
// own calls do, and a path that ends in the name of a match of the open search opens that match,
// through the search's directory, whatever became of the path since.
//
// The threads that read matches ahead look names up while the main thread hands out more matches:
// the index is made with the search, before its first match is handed out, and only read after;
// handing out a match changes nothing in it or in the names it points to. It goes only with its
// search, by the next search or a close, which the programs make once every pass of the search has
// ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/names.h"

namespace host {

// The places of a search's matches in the byte order of their names: 4 bytes a match, the names
// staying where the search keeps them.
struct FoundNames {
  std::vector<std::uint32_t> order;
};

inline constexpr std::size_t NOT_A_MATCH = SIZE_MAX;

// The index of count matches, name_of(i) -> std::string_view being the name match i is handed out
// under.
template <class NameOf>
FoundNames index_found_names(std::size_t count, NameOf name_of) {
  FoundNames index;
  index.order.resize(count);
  for (std::size_t i = 0; i < count; ++i) index.order[i] = static_cast<std::uint32_t>(i);
  // A search's matches come sorted without regard to case, which is already byte order where the
  // names agree in case (as a directory's names mostly do): one look tells, and spares the sort.
  const auto before = [&name_of](std::uint32_t a, std::uint32_t b) { return name_of(a) < name_of(b); };
  if (!std::is_sorted(index.order.begin(), index.order.end(), before))
    std::sort(index.order.begin(), index.order.end(), before);
  return index;
}

// The place of the match whose name is the last component of path, spelt alike; NOT_A_MATCH when no
// match has that name.
template <class NameOf>
std::size_t find_found_name(const FoundNames& index, std::string_view path, NameOf name_of) {
  const std::string_view wanted = split_path(path).name;
  const auto at = std::lower_bound(index.order.begin(), index.order.end(), wanted,
                                   [&name_of](std::uint32_t i, std::string_view key) { return name_of(i) < key; });
  return at != index.order.end() && name_of(*at) == wanted ? *at : NOT_A_MATCH;
}

}  // namespace host
