// The files of one key that pass what memory holds of a group (a run that names one file again and
// again, many spellings that one key folds together): judged as compare_reports judges a group,
// through spills, holding a few files at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compare/pairing.h"
#include "compare/report.h"
#include "compare/spill.h"

// One file of the group as the judging needs it, from the record its owner keeps of it.
struct GroupFile {
  Entry entry;  // its root set; path and message are the views below, not offsets
  std::string_view path, message;
  std::uint32_t index = 0;  // its place in its report
  std::uint8_t side = 0;    // 0 for A, 1 for B
};
using GroupFileOf = GroupFile (*)(std::string_view record);

struct WideGroup {
  GroupFileOf file_of = nullptr;
  std::size_t bound = 0;
  std::string directory;
  Spill files;  // by path below the root, then side, then place in the report
};

// Starts a group whose spills hold bound bytes each in memory, their files in directory.
void start_wide_group(WideGroup& group, std::size_t bound, const std::string& directory, GroupFileOf file_of);
void add_to_wide_group(WideGroup& group, std::string_view record);

// What the judging finds: a difference with the records of its files (empty where a side has none),
// a file left unpaired that is neither ambiguous nor a directory left out (renames and aliases are
// looked for among those), and a pair judged the same.
struct WideGroupSink {
  std::function<void(const Difference&, std::string_view a, std::string_view b)> difference;
  std::function<void(std::string_view)> unpaired;
  std::function<void()> same;
};

// Judges the group as compare_reports judges the reports of its files: a file reported again is as
// the later run saw it, files spelt alike pair first where keys are folded, then the rest of each
// side in their reports' order. a and b are the sides' reports, for what they say of themselves.
void judge_wide_group(WideGroup& group, const Report& a, const Report& b, bool fold_keys, const CompareOptions& options,
                      const WideGroupSink& sink);
