// The report reader of fensum-compare on any bytes: the same verdict whether the bytes come whole
// or in two pieces, a report that reads compares with itself without a difference, and against an
// empty report its whole directories each take one line that counts their files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Report whole;
  const auto failure = read_report_text(text, whole);

  ReportReader pieces;
  const std::size_t cut = size == 0 ? 0 : data[0] % size;
  feed_report(pieces, text.substr(0, cut));
  feed_report(pieces, text.substr(cut));
  const bool read = finish_report(pieces);
  FUZZ_CHECK(read == !failure);
  if (failure) {
    FUZZ_CHECK(failure->line >= 1);
    FUZZ_CHECK(pieces.failure->line == failure->line && pieces.failure->message == failure->message);
    return 0;
  }
  FUZZ_CHECK(pieces.report.entries.size() == whole.entries.size() && pieces.report.text == whole.text);

  FUZZ_CHECK(!find_roots(whole, std::nullopt));
  const Comparison self = compare_reports(whole, whole, CompareOptions{});
  const Counts& c = self.counts;
  FUZZ_CHECK(c.contents == 0 && c.stamp == 0 && c.only_a == 0 && c.only_b == 0 && c.renamed == 0);
  FUZZ_CHECK(self.differences.size() == c.unreadable + c.ambiguous);
  for (const Difference& d : self.differences) {
    FUZZ_CHECK(!difference_line(d, whole, whole, CompareOptions{}).empty());
    FUZZ_CHECK(tsv_line(d, whole, whole).find('\n') == std::string::npos);
  }
  // Against an empty report every file is only on one side; whole directories then take one line
  // each, and the counts stay those of the files.
  Report empty;
  const Comparison gone = compare_reports(whole, empty, CompareOptions{.directories = true});
  // A directory left out (a link not followed) is a difference of its own kind.
  const std::uint64_t lines = gone.counts.only_a + gone.counts.ambiguous + gone.counts.left_out;
  FUZZ_CHECK(gone.differences.size() <= lines);
  std::uint64_t files = 0;
  for (const Difference& d : gone.differences) {
    FUZZ_CHECK(!difference_line(d, whole, empty, CompareOptions{}).empty());
    files += d.verdict == Verdict::directory_only_a ? d.files : 1;
  }
  FUZZ_CHECK(files == lines);
  return 0;
}
