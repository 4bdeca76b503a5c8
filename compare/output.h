// What fensum-compare prints: one line per difference, paths below each side's root, and the
// summary line with the counts.
#pragma once

#include <string>

#include "compare/pairing.h"
#include "compare/report.h"

// The stamp as the report's stamp line shows it, without the leading blanks: "7-25-126 2:05:36p".
std::string stamp_text(const Stamp& stamp);

std::string difference_line(const Difference& difference, const Report& a, const Report& b,
                            const Comparison& comparison);

std::string summary_line(const Counts& counts);
