// What the bounded comparison lists for two report texts, as fensum-compare prints it, so that tests
// can hold it against the in-memory comparison's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compare/bounded.h"
#include "compare/output.h"
#include "compare/reader.h"
#include "host/temp_file.h"

// Parses two report texts, starts a spilling side for each under one byte bound, and gathers the
// lines compare_spilled hands back, one per difference. The text and status can then be matched
// whole against an in-memory listing. Status 2 marks a text that did not parse or a root problem.
struct BoundedListing {
  std::string out;
  int status = -1;
};

inline BoundedListing bounded_listing(const std::string& text_a, const std::string& text_b,
                                      const CompareOptions& options, std::optional<std::string_view> given_a,
                                      std::optional<std::string_view> given_b, std::size_t bound, bool tsv = false) {
  Report a, b;
  BoundedListing result;
  // Tests assert that their expected text is not this marker, so two failed parses cannot pass as
  // agreement.
  if (read_report_text(text_a, a) || read_report_text(text_b, b)) return {"unread", 2};
  const MemoryBound memory{bound};
  const std::string directory = host::temporary_directory();
  SpilledSide side_a, side_b;
  // The sides only point at a and b, which must outlive the comparison.
  side_a.report = &a;
  side_b.report = &b;
  if (given_a) side_a.root = std::string(*given_a);
  if (given_b) side_b.root = std::string(*given_b);
  start_spilling(side_a, memory, directory);
  start_spilling(side_b, memory, directory);
  const BoundedResult bounded = compare_spilled(
      side_a, side_b, options, memory, directory, [](const Counts&) {},
      [&](const Difference& d, const Report& x, const Report& y) {
        result.out += (tsv ? tsv_line(d, x, y) : difference_line(d, x, y, options)) + "\n";
      });
  // Lines gathered before the problem are dropped.
  if (bounded.problem) return {std::string("root ") + bounded.problem_side + ": " + *bounded.problem, 2};
  if (!tsv) result.out += summary_line(bounded.counts) + "\n";
  Comparison comparison;
  // The differences list stays empty, so the status rests on counts and options alone.
  comparison.counts = bounded.counts;
  result.status = comparison_status(comparison, options);
  return result;
}
