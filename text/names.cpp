/*
 * Implements the case-blind name rules on top of ascii_upper, byte by byte, so bytes outside a to
 * z, those of UTF-8 sequences included, count as they are.
 */
#include "text/names.h"

#include <algorithm>

void ascii_upper_in_place(std::string& text) {
  for (char& c : text) c = ascii_upper(c);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Bytes alike are alike upper-cased: the shared start is passed over at the speed of memcmp.
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // A name that is the start of the other comes first: "ab" before "ABC".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Only names alike but for case get here: "README" precedes "readme", as 'R' is 0x52 and 'r'
  // 0x72.
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}
