// The files left unpaired by key, where a side blind to case (one made on DOS) may show some of them
// by their 8.3 aliases: paired by alias as compare_reports pairs them, within a memory bound. An
// alias's directory pairs with a long directory only once its parent has, so the trees are taken
// one level at a time: for each long directory that some alias directory resolved to, the names
// right below it on both sides (with a few files below each, for directories that only their files
// tell apart) are paired in memory, and what lies below a directory that resolved goes on, through
// spills, to the next level. Memory holds the names of one directory, not the differences.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "compare/key_group.h"
#include "compare/report.h"
#include "compare/spill.h"

struct AliasJudge {
  GroupFileOf file_of = nullptr;
  const Report* reports[2] = {nullptr, nullptr};
  bool fold_keys = false;
  std::size_t bound = 0;  // of each spill
  std::string directory;
};

// Pairs by alias the files of open (the records of both sides' files that no key paired): each pair
// goes to paired, A's record first; every other file to unpaired. open is read out.
void pair_open_by_alias(Spill& open, const AliasJudge& judge,
                        const std::function<void(std::string_view a, std::string_view b)>& paired,
                        const std::function<void(std::string_view)>& unpaired);
