/*
 * Pairs each name with its original position and sorts by bytes, so that a path's last component
 * is found by binary search.
 */
#include "host/found_names.h"

#include <algorithm>

#include "host/names.h"

namespace host {

FoundNames index_found_names(std::vector<std::string> names) {
  FoundNames index;
  index.sorted.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) index.sorted.emplace_back(std::move(names[i]), i);
  // Names b, a become (a, 1), (b, 0), so looking up b gives 0.
  std::sort(index.sorted.begin(), index.sorted.end());
  return index;
}

std::size_t find_found_name(const FoundNames& names, std::string_view path) {
  const std::string_view wanted = split_path(path).name;
  const auto at = std::lower_bound(names.sorted.begin(), names.sorted.end(), wanted,
                                   [](const auto& entry, std::string_view key) { return entry.first < key; });
  // lower_bound may stop at a greater name, hence the equality test.
  return at != names.sorted.end() && at->first == wanted ? at->second : NOT_A_MATCH;
}

}  // namespace host
