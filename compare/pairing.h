// Pairs the files of two reports and judges each pair: the root of each report, keys below it,
// pairing by key, then renames by size and both CRCs, and the verdicts in path order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/report.h"

struct CompareOptions {
  bool stamps_count = false;   // a stamp-only difference makes the reports differ
  bool ignore_stamps = false;  // stamp-only differences are not listed at all
  int stamp_offset_hours = 0;  // B's clock less A's: B's stamps are A's plus this many hours
};

enum class Verdict : std::uint8_t { contents, stamp, only_a, only_b, renamed, unreadable };

inline constexpr std::uint32_t NO_ENTRY = UINT32_MAX;

struct Difference {
  Verdict verdict = Verdict::contents;
  std::uint32_t a = NO_ENTRY, b = NO_ENTRY;  // the entries of each side, NO_ENTRY where there is none
  bool stamp_differs = false;                // for a rename: the stamps differ as well
};

struct Counts {
  std::uint64_t same = 0, contents = 0, stamp = 0, only_a = 0, only_b = 0, renamed = 0, unreadable = 0;
};

struct Comparison {
  std::vector<Difference> differences;  // in path order
  Counts counts;
  std::size_t root_a = 0, root_b = 0;  // length of each side's root in its entries' paths
};

// The length of the root of every path of report that has no root of its own (Entry::root): the
// given directory, or the longest directory that all those paths share. A message when a path is
// not below the given directory.
std::optional<std::string> find_root(const Report& report, std::optional<std::string_view> given, std::size_t& length);

// The stamps of one file as A's and B's clocks show them, offset_hours apart.
bool same_stamp(const Stamp& a, const Stamp& b, int offset_hours);

// True when name, the last component of a path, has the form of an 8.3 alias: NAME~N.EXT.
bool looks_like_alias(std::string_view name);

Comparison compare_reports(const Report& a, std::size_t root_a, const Report& b, std::size_t root_b,
                           const CompareOptions& options);

// What the comparison ends with: 0 when everything pairs with the same contents, else 1.
int comparison_status(const Comparison& comparison, const CompareOptions& options);
