// fensum-tree's report of the walk: its head, and each record as the lines that show it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "walk/walk.h"

// The banner, under the name the program was started as (shown upper-cased, as the checkers show
// theirs), and the echo line: every DIR's prefix, each followed by two blanks.
std::string tree_report_head(std::string_view program_name, std::span<const std::string> dirs);

// The line that ends the report of a run, after its items: how many there were.
std::string tree_report_end(std::uint64_t items);

// Appends the lines of record to text: a file's report block, or its line with an empty line before
// and after it (a DIR not found has none before); its path shown. The first record of a DIR after the first has
// one more empty line before it, as the checkers' file patterns have.
void print_record(const WalkRecord& record, std::string& text);
