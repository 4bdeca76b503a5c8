// The run sequence that fensum and fensumd share (driver/main.cpp): the state a run carries, the
// loop over one command-line pattern, how a file pass is handed out and its result printed, and what
// each program supplies: its search and its file pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "console/output.h"
#include "driver/report_block.h"
#include "engine/hand_out.h"
#include "engine/pass.h"
#include "engine/pass_result.h"
#include "text/report_words.h"
#include "text/shown.h"

// The state a run carries from one pattern to the next.
struct Run {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  int status = 0;              // 2 once a pattern matched nothing or a match could not be opened or read
  ReadAhead* ahead = nullptr;  // the workers, or none: one file at a time
};

// Prints the result of one pass and takes its status; false once standard output failed.
inline bool print_pass(Run& run, const PassResult& result) {
  write_output(result.text);
  if (result.status != 0) run.status = result.status;
  return !output_failed();
}

// Runs pass(reader, full_path) for the next match, full_path its path and size the bytes its search
// found: here and now, or on a worker with its result printed in its turn.
template <class Pass>
void run_file_pass(Run& run, std::string full_path, std::uint64_t size, Pass&& pass) {
  const std::size_t path_bytes = full_path.size();
  hand_out(
      Passes{run.buffer, run.ahead},
      [full_path = std::move(full_path), pass = std::forward<Pass>(pass)](Reader& reader) mutable {
        return pass(reader, full_path);
      },
      path_bytes, size, [&run](const PassResult& result) { return print_pass(run, result); });
}

// Prints what the passes of a pattern still owe: before anything else is printed or searched.
inline void end_file_passes(Run& run) {
  drain(Passes{run.buffer, run.ahead}, [&run](const PassResult& result) { return print_pass(run, result); });
}

// Rewrites text, an upper-cased pattern, into its directory prefix: the directory part
// qualified with the current drive and directory.
void qualify_directory(std::string& text);

// One pattern (upper-cased) at argument index (1 for the first), as both programs walk it:
// find_first() finds the first match (false: none, and the pattern is not found),
// find_next() the next; name_of() gives the name of the match found last, size_of() its size as
// found, and pass_of() its file pass, pass(reader, full_path), to be run here or on a worker: it
// holds everything else of the match it needs.
template <class FindFirst, class FindNext, class NameOf, class SizeOf, class PassOf>
void walk_pattern(Run& run, const std::string& pattern, std::size_t index, FindFirst&& find_first, FindNext&& find_next,
                  NameOf&& name_of, SizeOf&& size_of, PassOf&& pass_of) {
  if (!find_first()) {
    std::printf("%s%s\n\n", shown(pattern).c_str(), report_words::NOT_FOUND.data());
    run.status = 2;
    return;
  }
  if (index >= 2) {
    std::printf("\n");
    output_failed();  // a failed write is noted now, while errno still says why
  }
  std::string prefix = pattern;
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

// One pattern (upper-cased) at argument index (1 for the first): its search, the directory prefix,
// and a file pass with a report block for every match, through walk_pattern. The search is given
// the word as typed, so that a directory spelt as typed is the one found; everything shown is built
// from the upper-cased pattern.
void pattern_pass(Run& run, const std::string& pattern, const std::string& typed, std::size_t index);
