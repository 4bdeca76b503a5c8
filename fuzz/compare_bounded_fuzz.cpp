// fensum-compare's bounded comparison on any two reports: under a bound of a few entries, through
// temporary files, the same listing, summary and status as in memory; and paired as their records
// come, the same again, or nothing told where a report is not one to pair so (one fensum-tree run
// over one DIR, or one checker's answer) or its records came out of order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/bounded_listing.h"
#include "compare/tests/in_step_listing.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the bound and the options; the rest is report A, a NUL, report B.
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = text.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string text_a(text.substr(0, split)), text_b(text.substr(split + 1));
  Report a, b;
  if (read_report_text(text_a, a) || read_report_text(text_b, b)) return 0;
  CompareOptions options;
  options.ignore_stamps = choice & 1;
  options.stamp_offset_hours = choice & 2 ? 1 : 0;
  options.summer_time = choice & 4;
  const bool tsv = choice & 8;
  // A whole directory is one line of the listing, as fensum-compare prints it; TSV lines are one a file.
  options.directories = !tsv;
  std::string expected;
  if (find_roots(a, std::nullopt) || find_roots(b, std::nullopt)) return 0;
  const Comparison comparison = compare_reports(a, b, options);
  for (const Difference& d : comparison.differences)
    expected += (tsv ? tsv_line(d, a, b) : difference_line(d, a, b, options)) + "\n";
  if (!tsv) expected += summary_line(comparison.counts) + "\n";
  const BoundedListing bounded =
      bounded_listing(text_a, text_b, options, std::nullopt, std::nullopt, 16 + (choice >> 4) * 64, tsv);
  FUZZ_CHECK(bounded.out == expected);
  FUZZ_CHECK(bounded.status == comparison_status(comparison, options));
  const InStepListing in_step = in_step_listing(text_a, text_b, options, 16 + (choice >> 4) * 64, tsv);
  FUZZ_CHECK(in_step.out_of_order ? !in_step.told && in_step.out.empty() : in_step.out == expected);
  return 0;
}
