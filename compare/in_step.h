// Two sides read at once, each on a thread of its own, and held in memory while both are small (a
// few MiB, or an eighth of the bound if that is less; an eighth where a report fits in it); once one
// of them passes it, the entries of both go, as they are read, into records (see side_records.h)
// and through a window to the thread that pairs them, so that memory holds what is not yet paired
// (and each side's open directories' files), not the sides. A side that turns out not to be one to
// pair so ends both readings, and the comparison is to be made another way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "compare/bounded.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/report.h"
#include "text/exclude.h"

struct InStepSide {
  Report* report = nullptr;  // filled by read
  const Excludes* excludes = nullptr;
  bool show_names = false;  // its paths are shown as a report shows them (see show_names)
  // A report that may turn out late not to be one to pair as it comes, and fits in the share of the
  // bound that a side held in memory takes: both sides are held up to that share before they stream,
  // so that such a report is read once.
  bool fits = false;
  // Takes each piece where the sides go the other way from the start, as they do where one is known
  // not to be one to pair as it comes before the pairing begins.
  std::function<void(Report&)> spill;
  // Where given, called on the side's reading thread once the sides stream, before its records are
  // made (ended: its reading has returned): false where the side cannot stream, which sends both
  // sides the other way.
  std::function<bool(bool ended)> streams;
  // Reads the side into report, calling hooks.after_piece with the report being read after each
  // piece; stops early once hooks.stop() says so.
  std::function<void(const ReadHooks& hooks)> read;
};

enum class InStepEnd {
  in_memory,  // both sides stayed within the bound: they are in their reports, as read
  paired,     // the sides were paired as they came: result holds the comparison
  spilled,    // read as the other way reads them: their reports and spills hold them
  not_taken,  // no threads, or the records came out of tree order: nothing was read for good, nothing told
};

struct InStepOutcome {
  InStepEnd end = InStepEnd::in_memory;
  BoundedResult result;
};

// Reads both sides; once paired as they came, ready is asked (the reading done) whether to tell the
// answer: counted, then sink, as compare_spilled tells them.
InStepOutcome read_in_step(InStepSide (&sides)[2], const CompareOptions& options, const MemoryBound& bound,
                           const std::string& directory, const std::function<bool()>& ready,
                           const std::function<void(const Counts&)>& counted, const DifferenceSink& sink);
