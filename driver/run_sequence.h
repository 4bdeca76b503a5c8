// The run sequence that fensum and fensumd share (driver/main.cpp): the state a run carries, how a
// file pass is run and its result printed, and what each program supplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "driver/output.h"
#include "driver/read_ahead.h"
#include "driver/read_pass.h"
#include "driver/report_block.h"

// The state a run carries from one specification to the next.
struct Run {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  int status = 0;              // 2 once a specification matched nothing or a match could not be opened or read
  ReadAhead* ahead = nullptr;  // the workers, or none: one file at a time
};

// Prints the result of one pass and takes its status; false once standard output failed.
inline bool print_pass(Run& run, const PassResult& result) {
  print_pass_result(result);
  if (result.status != 0) run.status = result.status;
  return !output_failed();
}

// Runs pass(reader) for the next match: here and now, or on a worker with its result printed in
// its turn.
template <class Pass>
void run_file_pass(Run& run, Pass&& pass) {
#if !defined(__DOS__)
  if (run.ahead != nullptr) {
    read_ahead(
        *run.ahead,
        [pass = std::forward<Pass>(pass)](Reader& reader) mutable {
          PassResult result = pass(reader);
          make_block_text(result);
          return result;
        },
        run.buffer, [&run](PassResult& result) { return print_pass(run, result); });
    return;
  }
#endif
  Reader here{run.buffer};
  print_pass(run, pass(here));
}

// Prints what the passes of a specification still owe: before anything else is printed or searched.
inline void end_file_passes([[maybe_unused]] Run& run) {
#if !defined(__DOS__)
  if (run.ahead != nullptr)
    finish_read_ahead(*run.ahead, run.buffer, [&run](PassResult& result) { return print_pass(run, result); });
#endif
}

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
