// The files of one key, of both sides, judged as compare_reports judges them: a file reported again
// is as the later run saw it, files spelt alike pair first where keys are folded, then the rest of
// each side one with one in their reports' order. A group held in memory is judged there; one that
// passes what memory holds of a group (a run that names one file again and again, many spellings
// that one key folds together) through spills, a few files at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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

// What the judging finds: a difference with the records of its files (empty where a side has none),
// a file left unpaired that is neither ambiguous nor a directory left out (renames and aliases are
// looked for among those), and a pair judged the same.
struct GroupSink {
  std::function<void(const Difference&, std::string_view a, std::string_view b)> difference;
  std::function<void(std::string_view)> unpaired;
  std::function<void()> same;
};

// What the judging of every group shares: a and b are the sides' reports, for what they say of
// themselves (their runs).
struct GroupJudge {
  GroupFileOf file_of = nullptr;
  const Report* reports[2] = {nullptr, nullptr};
  bool fold_keys = false;
  const CompareOptions* options = nullptr;
  const GroupSink* sink = nullptr;
};

// What each side has under the key: its files that stand (the last of each spelling), and whether
// one of them was not read.
struct GroupStanding {
  std::uint64_t live[2] = {0, 0};
  bool unread[2] = {false, false};
};

// Judges a group held in memory: the records of its files on each side.
GroupStanding judge_group(const GroupJudge& judge, std::span<const std::string> records_a,
                          std::span<const std::string> records_b);

struct WideGroup {
  std::size_t bound = 0;
  std::string directory;
  Spill files;  // by path below the root, then side, then place in the report
};

// Starts a group whose spills hold bound bytes each in memory, their files in directory.
void start_wide_group(WideGroup& group, std::size_t bound, const std::string& directory);
void add_to_wide_group(WideGroup& group, const GroupJudge& judge, std::string_view record);
GroupStanding judge_wide_group(WideGroup& group, const GroupJudge& judge);
