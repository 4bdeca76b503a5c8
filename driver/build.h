// What each program supplies to the run sequence that fensum and fensumd share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "driver/read_pass.h"

// The state a run carries from one specification to the next.
struct Run {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  int status = 0;  // 2 once a specification matched nothing or a match could not be opened or read
};

// The version text of the banner.
extern const char* const VERSION_TEXT;

// The name shown in the banner and the syntax line, from word 0 as the echo upper-cased it.
std::string program_name(const std::string& word0);

// Ends the process with status, all output written out: fensum through DosExit, fensumd through
// the standard exit.
[[noreturn]] void end_program(int status);

// Rewrites text, an upper-cased file specification, into its directory prefix: the directory part
// qualified with the current drive and directory.
void qualify_directory(std::string& text);

// One file specification (upper-cased) at argument index (1 for the first): its search, the
// directory prefix, and a file pass with a report block for every match. The search is given the
// word as typed, so that a directory spelt as typed is the one found; everything shown is built from
// the upper-cased specification.
void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index);
