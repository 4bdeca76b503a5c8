// What a side of the comparison is, from its first bytes: a zip archive, an SFV file, or else a
// report of fensum, fensumd or fensum-tree; and the side read as a report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "compare/reader.h"
#include "compare/report.h"

enum class SideForm : std::uint8_t { report, sfv, zip };

// The first bytes of a side's stream, and what they show it to be.
struct SideHead {
  std::string bytes;
  SideForm form = SideForm::report;
  std::optional<ReadFailure> failure;
};

// Takes the first bytes of stream: a zip archive where they show one or where zip_named (bytes
// before the archive, as a self-extracting one has, hide its first ones), else an SFV file where
// its first line is one, else a report.
SideHead sniff_side(std::FILE* stream, bool zip_named = false);

// Reads the rest of stream as the side its head shows: a report as it streams (with hooks), an SFV
// file or a zip archive whole, seeking where it is an archive on disk.
std::optional<ReadFailure> read_side_stream(std::FILE* stream, SideHead& head, Report& report, ReadHooks hooks = {});
