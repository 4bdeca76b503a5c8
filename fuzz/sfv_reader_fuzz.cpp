// The SFV reader of fensum-compare on any bytes: a failure names a line of the text, and a list
// that reads compares with itself without a difference but its ambiguous paths.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/sfv.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)looks_like_sfv(text);
  Report report;
  if (const auto failure = read_sfv_text(text, report)) {
    FUZZ_CHECK(failure->line >= 1);
    return 0;
  }
  FUZZ_CHECK(report.fields == field_crc32);
  FUZZ_CHECK(!find_roots(report, std::nullopt));
  const Comparison self = compare_reports(report, report, CompareOptions{});
  const Counts& c = self.counts;
  FUZZ_CHECK(c.contents == 0 && c.stamp == 0 && c.only_a == 0 && c.only_b == 0 && c.renamed == 0 && c.unreadable == 0);
  FUZZ_CHECK(c.same + c.ambiguous <= report.entries.size());
  for (const Difference& d : self.differences) {
    FUZZ_CHECK(!difference_line(d, report, report, CompareOptions{}).empty());
    FUZZ_CHECK(tsv_line(d, report, report).find('\n') == std::string::npos);
  }
  return 0;
}
