// A directory given in place of a report: its entries built from the records of its walk as they
// come, as fensum-tree's report of it would be read, line numbers included, with the files' names
// as they are (Report::real_names).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compare/reader.h"
#include "compare/report.h"
#include "walk/walk.h"

struct WalkedTree {
  Report* report = nullptr;
  std::string root;         // the DIR's prefix, normalised and shown, that each entry's path begins with
  std::uint64_t lines = 0;  // of the report so far
  std::optional<ReadFailure> failure;
};

// Begins report as one run of fensum-tree over the DIR whose prefix is shown_prefix (shown as the
// echo line shows it): its head takes the report's first lines.
WalkedTree start_walked_tree(Report& report, std::string_view shown_prefix);

// Takes the next record of the walk into tree.report; stop once tree.failure says why it can take
// no more.
WalkVerdict take_record(WalkedTree& tree, const WalkRecord& record);
