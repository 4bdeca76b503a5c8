// A side's entries made into the records that are paired as they come: those of one fensum-tree run
// over one DIR, whose root is its DIR, put in tree order; or those of one checker's answer, whose
// root is taken to be its first file's directory and held to (its run says where it ran only at its
// end). A side that turns out otherwise (another run, paths without regard to case, a path outside
// the root, a root that the run's end moves) is broken: its records can no longer be taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compare/report.h"
#include "compare/tree_order.h"

struct SideRecords {
  bool show_names = false;  // paths are shown as a report shows them (see show_names)
  Report shell;             // what the side says of itself: its report without entries
  std::size_t root = 0;     // the length of the root the records' paths pair below
  bool begun = false;       // shell and root are set
  bool broken = false;
  bool checker = false;
  Report first;  // a checker's first entry, whose directory is the root
  TreeOrdering ordering;
  std::string record, shown_path;
  std::uint32_t index = 0;  // the next entry's number in the side's order
};

// Sets the shell and the root from the report read so far, once it can: false while a checker's
// report holds no entry yet (and the reading has not ended).
bool begin_side_records(SideRecords& side, const Report& report, bool ended);
// Checks the report's entries from the from-th on, as take_side_entries would take them: broken
// where they cannot be taken.
void check_side_entries(SideRecords& side, const Report& report, std::size_t from);
// Makes records of the report's entries (those read since the last call), handing on to out those
// now due.
void take_side_entries(SideRecords& side, const Report& report, const RecordOut& out);
// The report read to its end (its entries taken): hands on what is held.
void end_side_records(SideRecords& side, const Report& report, const RecordOut& out);
