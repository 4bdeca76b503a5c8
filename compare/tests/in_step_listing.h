// What the comparison of two reports lists when their records are paired as they come, made as
// fensum-compare makes them of a side it reads, so that tests can hold it against the bounded
// comparison's; nothing where a side is not one to pair so, or its records came out of order.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/bounded.h"
#include "compare/output.h"
#include "compare/reader.h"
#include "compare/side_records.h"
#include "host/temp_file.h"

// The records of a report's entries as they are paired as they come, and its root; broken where
// the report is not one to pair so.
inline std::vector<std::string> side_records(const Report& report, std::size_t& root, bool& broken) {
  SideRecords side;
  std::vector<std::string> records;
  const RecordOut out = [&](std::string_view record) { records.emplace_back(record); };
  begin_side_records(side, report, true);
  take_side_entries(side, report, out);
  end_side_records(side, report, out);
  root = side.root;
  broken = side.broken;
  return records;
}

struct InStepListing {
  std::string out;
  bool out_of_order = false;
  bool told = false;  // the counts were told
};

inline InStepListing in_step_listing(const std::string& text_a, const std::string& text_b,
                                     const CompareOptions& options, std::size_t bound, bool tsv = false) {
  InStepListing listing;
  Report a, b;
  if (read_report_text(text_a, a) || read_report_text(text_b, b)) return {"unread", false, false};
  std::size_t roots[2] = {0, 0};
  bool broken[2] = {false, false};
  const std::vector<std::string> records[2] = {side_records(a, roots[0], broken[0]),
                                               side_records(b, roots[1], broken[1])};
  if (broken[0] || broken[1]) return {"", true, false};
  SpilledSide sides[2];
  sides[0].report = &a;
  sides[1].report = &b;
  InStep in_step;
  std::size_t next[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    in_step.roots[s] = roots[s];
    in_step.sources[s] = [&, s](std::string_view& record) {
      if (next[s] == records[s].size()) return Next::end;
      record = records[s][next[s]++];
      return Next::record;
    };
  }
  in_step.ready = [] { return true; };
  const BoundedResult result = compare_spilled(
      sides[0], sides[1], options, MemoryBound{bound}, host::temporary_directory(),
      [&](const Counts&) { listing.told = true; },
      [&](const Difference& d, const Report& x, const Report& y) {
        listing.out += (tsv ? tsv_line(d, x, y) : difference_line(d, x, y, options)) + "\n";
      },
      &in_step);
  listing.out_of_order = result.out_of_order;
  if (!tsv && !result.out_of_order) listing.out += summary_line(result.counts) + "\n";
  return listing;
}
