// Entries of the lists that other programs write (an SFV file, a zip archive's directory), made
// as the report reader makes a report's: the path normalised into the report's text.
#pragma once

#include <string_view>

#include "compare/report.h"

// Adds a file listed at entry.line with the values in entry; false when the report is full.
bool add_listed_entry(Report& report, std::string_view path, Entry entry);
