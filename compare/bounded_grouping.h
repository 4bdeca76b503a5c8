// The whole directories of the bounded comparison, listed as the comparison in memory lists them:
// a directory that one side alone has, all of whose files are only there, and a directory renamed
// (or re-cased) with all its files, each one difference in place of one per file. The files of
// both sides are tallied directory by directory as the pairing passes over their keys in order,
// then the differences are passed over twice, once to judge each directory and once to list; what
// is found of each directory goes to spills, so that memory holds the directories of one path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compare/pairing.h"

struct MemoryBound;

// What one side has under one key: the files that stand (no later run replaced them), those of
// them left unpaired, and whether one of them was not read (or not entered).
struct KeyFiles {
  std::uint64_t live = 0, open = 0;
  bool unread = false;
};

// A difference as the grouping takes it: its key, and for a rename B's key too.
struct ListedDifference {
  Difference difference;
  std::string_view key, key_b;
  bool outside = false;  // its file is a member whose path would leave its root
};

struct GroupingState;
struct GroupingStateDeleter {
  void operator()(GroupingState* state) const;
};
using DirectoryGrouping = std::unique_ptr<GroupingState, GroupingStateDeleter>;

DirectoryGrouping start_grouping(const MemoryBound& bound, const std::string& directory);

// The pairing's keys in the listing's order, each with what either side has under it; then the end.
void group_key(GroupingState& grouping, std::string_view key, const KeyFiles& a, const KeyFiles& b);
void end_keys(GroupingState& grouping);

// The differences in the listing's order, once to judge each directory; then the end.
void note_difference(GroupingState& grouping, const ListedDifference& listed);
void end_differences(GroupingState& grouping);

// The same differences again, in order: what the listing shows in a difference's place (a whole
// directory's difference at its first file), or nothing where its directory was listed already.
std::optional<Difference> placed_difference(GroupingState& grouping, const ListedDifference& listed);
