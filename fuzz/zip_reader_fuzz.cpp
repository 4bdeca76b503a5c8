// The zip reader of fensum-compare on any bytes: never a read outside the archive, a failure that
// says where, at most one member per central directory entry, and an archive that reads compares
// with itself without a difference but its ambiguous paths and members outside its root.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/zip.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ZipSource source{size, [data, size](std::uint64_t offset, std::span<std::uint8_t> out) {
                           FUZZ_CHECK(offset <= size && size - offset >= out.size());
                           if (!out.empty()) std::memcpy(out.data(), data + offset, out.size());
                           return true;
                         }};
  Report report;
  if (const auto failure = read_zip(source, report)) {
    FUZZ_CHECK(failure->line == 0 && failure->message.starts_with("damaged zip archive: "));
    return 0;
  }
  FUZZ_CHECK(report.entries.size() <= size / 46);
  FUZZ_CHECK(!find_roots(report, std::nullopt));
  const Comparison self = compare_reports(report, report, CompareOptions{});
  const Counts& c = self.counts;
  FUZZ_CHECK(c.contents == 0 && c.stamp == 0 && c.only_b == c.only_a && c.renamed == 0 && c.unreadable == 0);
  for (const Difference& d : self.differences) {
    FUZZ_CHECK(!difference_line(d, report, report, CompareOptions{}).empty());
    FUZZ_CHECK(tsv_line(d, report, report).find('\n') == std::string::npos);
  }
  return 0;
}
