// fensum-compare within a memory bound: each side's entries kept in a spill as they are read, then
// sorted by key and paired as the two sorted streams meet, one key at a time, so that memory holds
// the files of one key and those left unpaired (among which renames and aliases are found), not
// the whole of either side. The answer is the one compare_reports gives on the same reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/report.h"
#include "compare/spill.h"

#include <vector>

// How the bound is shared out.
struct MemoryBound {
  std::size_t bytes = 0;
};
// Held in memory by one side's reading before it moves to the spilled path.
std::size_t in_memory_limit(const MemoryBound& bound);

// One side read into a spill: the report keeps its runs and what it says of itself, its entries
// go to store as they come, in their order.
// What decides a side's root, kept as its entries are taken: the entries that would move it (the
// first of each run, the shortest, those that share less of its start than any before, the first
// with a drive; with a given directory, the first entry not in it), which find_roots then takes as
// it takes the whole report.
struct RunStart {
  std::string first;
  std::size_t exact = 0, folded = 0, shortest = SIZE_MAX;
  bool any = false, drive = false;
};
struct RootProxy {
  Report entries;  // the entries that decide the root, with their paths
  std::vector<RunStart> runs;
  RunStart directories;  // the directory parts of every checker's run
  std::string given;     // a given directory as find_roots takes it
  bool failed = false;   // an entry is not in it
};

struct SpilledSide {
  Report* report = nullptr;
  std::optional<std::string> root;     // the directory given for the side's files to pair below
  bool show_names = false;             // walked names are shown as reports show them (see show_names)
  const Excludes* excludes = nullptr;  // the entries whose paths below the root they match are left out
  Spill store;
  RootProxy roots;
  bool spilling = false;
};

// Starts the side's store; from now on take_entries moves the reader's entries into it.
void start_spilling(SpilledSide& side, const MemoryBound& bound, const std::string& directory);
// Moves the entries read so far (and the text that they use) out of the report into the store.
void take_entries(SpilledSide& side);
// Counts the report's entries as taken and lets go of them and their text, keeping the report's
// runs and what it says of itself.
void let_go_of_entries(Report& report);

struct BoundedResult {
  std::optional<std::string> problem;  // a root message, for side 'A' or 'B' as problem_side says
  char problem_side = 0;
  // Records of a source came out of tree order, or it broke off: nothing was told, nor paired for good.
  bool out_of_order = false;
  bool stopped = false;  // InStep::ready said no: nothing was told
  Counts counts;
  std::optional<int> stamp_hours;  // as Comparison::stamp_hours
};

// A side's records as they are made, one at a time (each as entry_record makes it, in tree order
// of their keys below the side's root), on the thread that pairs them: broken where the side can no
// longer give them so (the comparison must then be made another way).
enum class Next : std::uint8_t { record, end, broken };
using RecordSource = std::function<Next(std::string_view& record)>;
// The record of an entry, the index-th of its side, with its path and message.
void entry_record(std::string& out, const Entry& entry, std::uint32_t index, std::string_view path,
                  std::string_view message);
// Two sides whose records come from sources, below roots of the lengths given, paired as they come;
// ready is asked, once all is paired and before anything is told, whether to tell the answer.
struct InStep {
  RecordSource sources[2];
  std::size_t roots[2] = {0, 0};
  std::function<bool()> ready;
};

// Called for each difference in the listing's order, with one-entry reports of each side that
// its indices (0) name.
using DifferenceSink = std::function<void(const Difference&, const Report&, const Report&)>;

// Compares two spilled sides; once all differences are known, counted is told the counts, then
// the differences go to sink, in order.
BoundedResult compare_spilled(SpilledSide& a, SpilledSide& b, const CompareOptions& options, const MemoryBound& bound,
                              const std::string& directory, const std::function<void(const Counts&)>& counted,
                              const DifferenceSink& sink, InStep* in_step = nullptr);
