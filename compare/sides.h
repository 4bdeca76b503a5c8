// What a side of the comparison is, from its first bytes: a zip archive, an SFV file, or else a
// report of fensum, fensumd or fensum-tree; and the side read as a report.
#pragma once

#include <cstdio>
#include <optional>

#include "compare/reader.h"
#include "compare/report.h"

// Reads stream to its end as the side its first bytes show, or as a zip archive where zip_named
// (bytes before the archive, as a self-extracting one has, hide its first ones); seeking where it
// is a zip archive on disk, read whole where it is not.
std::optional<ReadFailure> read_side_stream(std::FILE* stream, Report& report, bool zip_named = false);
