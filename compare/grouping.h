// The differences of whole directories: a directory that one side alone has, all of whose files
// are only there, and a directory renamed (or re-cased) with all its files, each one difference
// in place of one per file.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/pairing.h"

// One side's entries as the pairing keyed them: the key below the root of each, and whether it
// stands (a later run of the report may have replaced it).
struct KeyedSide {
  const Report* report = nullptr;
  std::span<const std::string_view> keys;
  const std::vector<bool>* live = nullptr;
};

// The differences in order, with those of whole directories taken together at the place of their
// first file.
std::vector<Difference> grouped_differences(const std::vector<std::pair<std::string_view, Difference>>& found,
                                            const KeyedSide& a, const KeyedSide& b);

// For a rename of key a to key b: where their last components agree, the directories that differ
// before them, each with its last '/'.
std::optional<std::pair<std::string_view, std::string_view>> renamed_directories(std::string_view a,
                                                                                 std::string_view b);
