// The run sequence of both programs: banner, usage or echo, tables, read buffer, then every pattern
// in command-line order.
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "console/output.h"
#include "crc/crc_engine.h"
#include "driver/directory_prefix.h"
#include "driver/run_sequence.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "text/names.h"
#include "text/report_words.h"
#include "text/shown.h"

namespace {

using namespace report_words;

// The last component of word 0 as it was typed, for the one line that goes to standard error.
std::string own_name(const std::string& word0) {
  std::size_t cut = word0.size();
  while (cut > 0 && !is_separator(HOST_SYNTAX, word0[cut - 1])) --cut;
  return word0.substr(cut);
}

[[noreturn]] void end_process(int status, const std::string& name) { end_program(finish_output(status, name)); }

[[noreturn]] void out_of_memory(const std::string& self) {
  std::printf("%s\n", MEMORY_ERROR.data());
  end_process(1, self);
}

// Everything after the start-up.
int run_checker(std::vector<std::string>& words, const std::string& self) {
  const std::vector<std::string> typed = words;  // for the searches: a spelling as typed wins
  for (std::string& word : words) ascii_upper_in_place(word);

  const std::string name = shown(program_name(words[0]));
  std::printf("\n%s%s%s\n", name.c_str(), TITLE.data(), VERSION_TEXT);
  if (words.size() == 1) {
    std::printf("%s\n%s%s%s\n%s\n", USAGE.data(), USAGE_SYNTAX.data(), name.c_str(), USAGE_SYNTAX_END.data(),
                USAGE_WILDCARDS.data());
    end_process(1, self);
  }

  std::printf("%s\n", ECHO_HEADING.data());
  for (std::size_t i = 1; i < words.size(); ++i) std::printf("%s  ", shown(words[i]).c_str());
  std::printf("\n\n");
  output_failed();  // a failed write is noted now, while errno still says why

  build_crc_tables();

  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) out_of_memory(self);

  Run run{std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK)};
#if defined(FENSUM_READS_AHEAD)
  const ReadAheadPtr ahead = start_read_ahead();
  run.ahead = ahead.get();
#endif
  for (std::size_t i = 1; i < words.size() && !output_failed(); ++i) pattern_pass(run, words[i], typed[i], i);
  return finish_output(run.status, self);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words = host::command_line_words(argc, argv);
  if (words.empty()) words.emplace_back();
  const std::string self = own_name(words[0]);
  host::prepare_output();
#if defined(__cpp_exceptions)
  // Memory that runs out anywhere else (a listing, a name) ends the run the same way, after
  // everything printed so far, never with an abort.
  try {
    return run_checker(words, self);
  } catch (const std::bad_alloc&) {
    out_of_memory(self);
  }
#else
  return run_checker(words, self);  // a build without exceptions: only the read buffer can fail
#endif
}
