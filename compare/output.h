// What fensum-compare prints: one line per difference, paths below each side's root, and the
// summary line with the counts.
#pragma once

#include <string>

#include "compare/pairing.h"
#include "compare/report.h"

// The stamp as the comparison's lines show it, in ISO 8601: "2026-12-06 12:36:20".
std::string stamp_text(const Stamp& stamp);

// A count with a comma between each three digits: "7,997".
std::string counted(std::uint64_t n);

// One line of the listing. Under a clock offset A's stamp is shown as B's clock would show it.
// With colour, what it says of the path is in the terminal's colour for its kind.
std::string difference_line(const Difference& difference, const Report& a, const Report& b,
                            const CompareOptions& options, bool colour = false);

// The answer, first: "copy intact: 7,997 files", or "copy differs: 36 of 7,997 files", counting
// the differences that make the status 1; where a side was not read whole (read_whole false), that
// no answer can be given.
std::string verdict_line(const Comparison& comparison, const CompareOptions& options, bool colour = false,
                         bool read_whole = true);

// The same difference for scripts: kind, path A, path B, then each side's size, 16-bit CRC, 32-bit
// CRC, stamp and note, as the reports give them, separated by tabs (see tsv_escaped).
std::string tsv_line(const Difference& difference, const Report& a, const Report& b);

// A field of a TSV line: backslash, tab, LF and CR as \\, \t, \n and \r, then shown as names are.
std::string tsv_escaped(std::string_view text);

// The counts that are not zero: "7,961 same, 1 contents differ, 22 only in A, 12 excluded"; empty
// when every one is.
std::string summary_line(const Counts& counts);

// The lines after the summary (each ending in LF): what a side could not be compared by, the files
// that did not count, and the zone offset that every stamp-only difference points to.
std::string summary_notes(const Comparison& comparison, const Report& a, const Report& b,
                          const CompareOptions& options);
