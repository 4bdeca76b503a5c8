// What the comparison of two reports lists when their records are paired as they come, put in tree
// order as fensum-compare puts a walk's or a fensum-tree report's, so that tests can hold it against
// the bounded comparison's; nothing where the records came out of that order.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/bounded.h"
#include "compare/output.h"
#include "compare/reader.h"
#include "compare/tree_order.h"
#include "host/temp_file.h"
#include "text/report_words.h"

// Whether a report is what is paired as it comes: one run of fensum-tree over one DIR, its paths
// with regard to case.
inline bool one_tree(const Report& report) {
  return report.runs.size() == 1 && report.runs[0].tree && report.runs[0].places.size() == 1 && !report.fensumd &&
         !report.checker && !report.case_insensitive &&
         std::none_of(report.entries.begin(), report.entries.end(), [](const Entry& e) { return e.drive_syntax; });
}

// The records of a report's entries, in tree order, and its root.
inline std::vector<std::string> ordered_records(Report& report, std::size_t& root) {
  find_roots(report, std::nullopt, &root);
  TreeOrdering ordering;
  std::vector<std::string> records;
  const RecordOut out = [&](std::string_view record) { records.emplace_back(record); };
  std::string record;
  for (std::uint32_t k = 0; k < report.entries.size(); ++k) {
    const Entry& entry = report.entries[k];
    const std::string_view path = entry_path(report, entry), message = entry_message(report, entry);
    entry_record(record, entry, k, path, message);
    const bool directory =
        entry.outcome == Outcome::left_out ||
        (entry.outcome == Outcome::cant_read && message.starts_with(report_words::CANT_READ_DIRECTORY));
    order_record(ordering, path.substr(std::min<std::size_t>(root, path.size())), directory, record, out);
  }
  end_ordering(ordering, out);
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
  const std::vector<std::string> records[2] = {ordered_records(a, roots[0]), ordered_records(b, roots[1])};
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
