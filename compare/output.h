// What fensum-compare prints: one line per difference, paths below each side's root, and the
// summary line with the counts.
#pragma once

#include <string>

#include "compare/pairing.h"
#include "compare/report.h"

// The stamp as the report's stamp line shows it, without the leading blanks: "7-25-126 2:05:36p".
std::string stamp_text(const Stamp& stamp);

// One line of the listing. Under a clock offset A's stamp is shown as B's clock would show it.
std::string difference_line(const Difference& difference, const Report& a, const Report& b,
                            const CompareOptions& options);

// The same difference for scripts: kind, path A, path B, then each side's size, 16-bit CRC, 32-bit
// CRC, stamp and note, as the reports give them, separated by tabs (see tsv_escaped).
std::string tsv_line(const Difference& difference, const Report& a, const Report& b);

// A field of a TSV line: backslash, tab, LF and CR as \\, \t, \n and \r, then shown as names are.
std::string tsv_escaped(std::string_view text);

std::string summary_line(const Counts& counts);

// The lines after the summary (each ending in LF): what a side could not be compared by, and the
// files that did not count.
std::string summary_notes(const Comparison& comparison, const Report& a, const Report& b,
                          const CompareOptions& options);
