// Pairs the files of two reports and judges each pair: the root of each report, keys below it,
// pairing by key, then renames by size and both CRCs, and the verdicts in path order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/report.h"
#include "text/exclude.h"

struct CompareOptions {
  bool stamps_count = false;   // a stamp-only difference makes the reports differ
  bool ignore_stamps = false;  // stamp-only differences are not listed at all
  int stamp_offset_hours = 0;  // B's clock less A's: B's stamps are A's plus this many hours
  bool summer_time = false;    // and an hour more or less, where one zone keeps summer time
  bool ignore_only_a = false;  // files missing from B do not make the reports differ
  bool ignore_only_b = false;  // nor files that B has more
  // A directory on one side only, or renamed with all its files, is one difference (Verdict's
  // directory_only_a, directory_only_b, directory_renamed) rather than one per file.
  bool directories = false;
};

// left_out: a directory that fensum-tree did not enter (a link, a loop, another file system) on one
// side, and not so on the other.
enum class Verdict : std::uint8_t {
  contents,
  stamp,
  only_a,
  only_b,
  renamed,
  unreadable,
  ambiguous,
  left_out,
  directory_only_a,   // entry a's directory, directory_a long, and all its files are only in A
  directory_only_b,   // the same for B
  directory_renamed,  // entry a's directory is entry b's in B, with all its files
};

inline constexpr std::uint32_t NO_ENTRY = UINT32_MAX;

struct Difference {
  Verdict verdict = Verdict::contents;
  std::uint32_t a = NO_ENTRY, b = NO_ENTRY;  // the entries of each side, NO_ENTRY where there is none
  bool stamp_differs = false;                // for a rename: the stamps differ as well
  // For an ambiguous path: how many files of one run each side shows as it (0 or 1: none, one).
  std::uint32_t shown_a = 0, shown_b = 0;
  // For a directory's difference: the files it stands for, and the directory's length (to its last
  // '/') in the path below the root of entry a and entry b.
  std::uint64_t files = 0;
  std::uint32_t directory_a = 0, directory_b = 0;
};

struct Counts {
  std::uint64_t same = 0, contents = 0, stamp = 0, only_a = 0, only_b = 0, renamed = 0, unreadable = 0, ambiguous = 0,
                left_out = 0;
  std::uint64_t excluded = 0;  // files (and directories not entered) that excludes left out, both sides
};

struct Comparison {
  std::vector<Difference> differences;  // in path order
  Counts counts;
  std::uint8_t fields = all_fields;  // the Fields compared: those both reports hold
  // Every stamp-only difference is this many whole hours beyond the offset in force (never 0).
  std::optional<int> stamp_hours;
};

// Sets the root of every entry of report (Entry::root): the given directory, spelt as on disk or
// as the report shows it, or the root its run gives (see Run). A message when a path is not below
// the given directory.
std::optional<std::string> find_roots(Report& report, std::optional<std::string_view> given,
                                      std::size_t* root_length = nullptr);
// A given directory as find_roots takes it, and whether a normalised path is in it (below it, or it).
std::string root_directory(std::string_view given);
bool under_root(std::string_view path, std::string_view root);

// A file's stamp as B's clock shows it where A's shows a: a moved the hours ahead; nothing for a
// stamp that names no time (a cleared one).
std::optional<Stamp> shifted_stamp(const Stamp& a, int hours);

// The stamps of one file as A's and B's clocks show them, the options' hours apart; coarse where
// one of them is a DOS stamp of an archive, which may be 2 seconds later than the file's.
// Under an offset, a stamp at either end of the range DOS can hold (where times before and after
// it are clamped) is not compared.
bool same_stamp(const Stamp& a, const Stamp& b, const CompareOptions& options, bool coarse = false);

// Takes out the entries whose paths below their roots the excludes leave out, counting them in
// report.excluded; matched without regard to case where fold or the report's paths are so.
void exclude_entries(Report& report, const Excludes& excludes, bool fold);

// The whole hours by which stamp-only differences lie apart beyond the offset in force, taken one
// pair of stamps at a time (rounded: a side's DOS stamps may lie 2 seconds off).
struct StampHours {
  std::optional<std::int64_t> hours;
  bool mixed = false;  // a pair lies apart by no whole hours, or by other hours than the rest
};
void take_stamp_hours(StampHours& seen, const Stamp& x, const Stamp& y, bool rounded, const CompareOptions& options);
// The hours every pair taken lies apart by (never 0), where an offset could account for them.
std::optional<int> stamp_hours_of(const StampHours& seen, const CompareOptions& options);

// Whether the keys of two reports are folded: one is case-insensitive, or a checker's meets
// fensum-tree's.
bool keys_folded(const Report& a, const Report& b);

// The files that aliases pair between two reports whose entries each stand for a file of their own,
// none paired, every entry of aliases taken for one that an alias may show: each pair's entries, and
// for each entry the node (a number of the long side's tree of directories, NO_ENTRY for none)
// that its directory resolved to (aliases) or is (longs); whether some directory that several long
// ones could be was told apart by its files.
struct AliasPairs {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::vector<std::uint32_t> alias_directory, long_directory;
  bool told_apart = false;
};
AliasPairs alias_pairs(const Report& aliases, const Report& longs, bool fold_keys);

// How many files of its run an entry's path (normalised, its root set) shows, up to it, where the
// entry before it with that path below the root showed shown_before: a later run's block replaces
// an earlier one's, and two answers (or DIRs) of one run that agree on a file name it once.
std::uint32_t shown_again(const Report& report, const Entry& before, std::uint32_t shown_before, const Entry& entry,
                          std::string_view path);
// Two directories left out alike: their lines say the same up to the path.
bool left_out_alike(const Entry& x, std::string_view line_x, const Entry& y, std::string_view line_y);

// What a pair of entries that were both read or could not be (no directory left out) differs in,
// first things first; nothing when they are the same.
std::optional<Verdict> pair_verdict(const Entry& x, const Entry& y, const CompareOptions& options);
// Counts a verdict (nothing: the same).
void count_verdict(Counts& counts, std::optional<Verdict> verdict);

// The order of the listing: by key in the programs' name order, then by verdict; paths that fold
// alike by their spelling (below the root, of A where A has the file), then by their place in the
// reports, so that one input always gives one output.
bool difference_before(std::string_view key_x, std::string_view spelling_x, const Difference& x, std::string_view key_y,
                       std::string_view spelling_y, const Difference& y);

Comparison compare_reports(const Report& a, const Report& b, const CompareOptions& options);

// What the comparison ends with: 0 when everything pairs with the same contents, else 1.
int comparison_status(const Comparison& comparison, const CompareOptions& options);
