// The run sequence that fensum and fensumd share (driver/main.cpp): the state a run carries, the
// loop over one file specification, how a file pass is run and its result printed, and what each
// program supplies: its search and its open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "console/output.h"
#include "driver/report_block.h"
#include "engine/pass.h"
#include "engine/read_ahead.h"
#include "text/report_words.h"
#include "text/shown.h"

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

// Runs pass(reader, full_path) for the next match, full_path its path and size the bytes its search
// found: here and now, or on a worker with its result printed in its turn.
template <class Pass>
void run_file_pass(Run& run, std::string full_path, [[maybe_unused]] std::uint64_t size, Pass&& pass) {
#if defined(FENSUM_READS_AHEAD)
  if (run.ahead != nullptr && workers_at_hand(*run.ahead)) {
    // What the pass holds until its result is printed: its path, the block's text that shows the
    // path again, the result and the pass's own record.
    const std::size_t bytes = 2 * full_path.size() + sizeof(PassResult) + sizeof(std::decay_t<Pass>);
    read_ahead(
        *run.ahead,
        [full_path = std::move(full_path), pass = std::forward<Pass>(pass)](Reader& reader) mutable {
          return pass(reader, full_path);
        },
        bytes, size, run.buffer, [&run](PassResult& result) { return print_pass(run, result); });
    return;
  }
#endif
  Reader here{run.buffer};
  print_pass(run, pass(here, full_path));
}

// Prints what the passes of a specification still owe: before anything else is printed or searched.
inline void end_file_passes([[maybe_unused]] Run& run) {
#if defined(FENSUM_READS_AHEAD)
  if (run.ahead != nullptr)
    finish_read_ahead(*run.ahead, run.buffer, [&run](PassResult& result) { return print_pass(run, result); });
#endif
}

// The open errors that another pass of the run can cause, numbered alike by DOS and the Control
// Program: no handle left, and a sharing violation (a lock that another pass's file may hold).
inline constexpr std::uint32_t OPEN_NO_HANDLE_LEFT = 4;
inline constexpr std::uint32_t OPEN_SHARING_VIOLATION = 32;

// Opens a match with open(), which gives the platform's error (0 for none), through open_twice: an
// error that another pass can cause is tried again, at once or, on a worker, alone at the pass's
// turn (retry_alone).
template <class Open>
auto open_match(const Reader& reader, Open&& open, bool& retry_alone) {
  return open_twice(
      reader, std::forward<Open>(open),
      [](std::uint32_t error) { return error == OPEN_NO_HANDLE_LEFT || error == OPEN_SHARING_VIOLATION; }, retry_alone);
}

// The result of an open that failed: its line, and whether the pass runs again alone.
inline PassResult open_failure(std::string line, bool retry_alone) {
  PassResult result = failure_line(std::move(line));
  result.retry_alone = retry_alone;
  return result;
}

// Rewrites text, an upper-cased file specification, into its directory prefix: the directory part
// qualified with the current drive and directory.
void qualify_directory(std::string& text);

// One file specification (upper-cased) at argument index (1 for the first), as both programs walk
// it: find_first() finds the first match (false: none, and the specification is not found),
// find_next() the next; name_of() gives the name of the match found last, size_of() its size as
// found, and pass_of() its file pass, pass(reader, full_path), to be run here or on a worker: it
// holds everything else of the match it needs.
template <class FindFirst, class FindNext, class NameOf, class SizeOf, class PassOf>
void walk_specification(Run& run, const std::string& specification, std::size_t index, FindFirst&& find_first,
                        FindNext&& find_next, NameOf&& name_of, SizeOf&& size_of, PassOf&& pass_of) {
  if (!find_first()) {
    std::printf("%s%s\n\n", shown(specification).c_str(), report_words::NOT_FOUND.data());
    run.status = 2;
    return;
  }
  if (index >= 2) {
    std::printf("\n");
    output_failed();  // a failed write is noted now, while errno still says why
  }
  std::string prefix = specification;
  qualify_directory(prefix);
  do run_file_pass(run, prefix + name_of(), size_of(), pass_of());
  while (!output_failed() && find_next());
  end_file_passes(run);
}

// The version text of the banner.
extern const char* const VERSION_TEXT;

// The name shown in the banner and the syntax line, from word 0 as the echo upper-cased it.
std::string program_name(const std::string& word0);

// Ends the process with status, all output written out: fensum through DosExit, fensumd through
// the standard exit.
[[noreturn]] void end_program(int status);

// One file specification (upper-cased) at argument index (1 for the first): its search, the
// directory prefix, and a file pass with a report block for every match, through
// walk_specification. The search is given the word as typed, so that a directory spelt as typed is
// the one found; everything shown is built from the upper-cased specification.
void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index);
