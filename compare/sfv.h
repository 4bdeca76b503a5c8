// An SFV file as a report: ';' comment lines, then one line per file, its path (blanks allowed,
// '/' or '\' between components), blanks and its CRC-32 in 8 hexadecimal digits; LF or CR LF.
// Its entries hold a CRC-32 alone.
#pragma once

#include <optional>
#include <string_view>

#include "compare/reader.h"
#include "compare/report.h"

// Whether text, the first bytes of a file, looks like an SFV file rather than a report: its first
// line that is not empty is a comment or a file's line.
bool looks_like_sfv(std::string_view text);

std::optional<ReadFailure> read_sfv_text(std::string_view text, Report& report);
