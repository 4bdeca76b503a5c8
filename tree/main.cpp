// fensum-tree: the checker's report of every regular file below each DIR.
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/options.h"
#include "console/output.h"
#include "console/progress.h"
#include "crc/crc_engine.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "walk/walk.h"

namespace {

constexpr std::string_view PROGRAM = "fensum-tree";

enum : int { FOLLOW, ONE_FILE_SYSTEM, QUIET };

constexpr Option OPTIONS[] = {
    follow_option(FOLLOW),
    one_file_system_option(ONE_FILE_SYSTEM),
    quiet_option(QUIET),
};

constexpr Program PROGRAM_TEXT{
    PROGRAM,
    FENSUM_VERSION,
    "DIR...",
    "Report the size, last-write stamp, 16-bit and 32-bit CRC of every regular file below each DIR, "
    "in fensum's format, directory by directory in name order.\n",
    OPTIONS,
    "Exit status: 0 when every file was read, 1 when memory ran out, 2 for a bad command line, an empty "
    "DIR, a DIR that was not found or not read or a file or directory that could not be read, 3 when "
    "standard output could not be written.\n"};

struct Arguments {
  TreeOptions options;
  bool quiet = false;
  std::vector<std::string> dirs;
};

// A message when the words are wrong; nothing, with done set after --help or --version.
std::optional<std::string> parse_arguments(const std::vector<std::string>& words, Arguments& args, bool& done) {
  CommandLine line;
  if (auto problem = parse_command_line(PROGRAM_TEXT, words, line)) return problem;
  done = line.done;
  if (done) return std::nullopt;
  for (const GivenOption& given : line.options) {
    switch (given.id) {
      case FOLLOW: args.options.follow = true; break;
      case ONE_FILE_SYSTEM: args.options.one_file_system = true; break;
      case QUIET: args.quiet = true; break;
    }
  }
  args.dirs = std::move(line.operands);
  if (args.dirs.empty()) return "missing operand";
  return std::nullopt;
}

int run(const std::vector<std::string>& words) {
  Arguments args;
  bool done = false;
  if (const auto problem = parse_arguments(words, args, done)) return usage_error(PROGRAM_TEXT, *problem);
  if (done) return finish_output(0, PROGRAM);
  // An empty word (an unset variable) names no directory: never the current one.
  for (const std::string& dir : args.dirs)
    if (dir.empty()) {
      std::fprintf(stderr, "%s: an empty DIR '' names no directory\n", PROGRAM.data());
      return 2;
    }

  const std::string head = tree_report_head(words[0], args.dirs);
  write_output(head);
  output_failed();  // a failed write is noted now, while errno still says why

  build_crc_tables();
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) throw std::bad_alloc();

  // The line is drawn only where it cannot mix with the report.
  Progress progress;
  progress.on =
      !args.quiet && host::is_terminal(host::StandardStream::error) && !host::is_terminal(host::StandardStream::output);
  const ReadAheadPtr ahead = start_read_ahead();
  TreeWalk walk{args.options, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK), ahead.get(),
                [](const PassResult& piece) {
                  write_output(piece.text);
                  return !output_failed();
                },
                [&progress](std::uint64_t bytes) { progress_file(progress, bytes); }};
  walk.dir_failed = walk.ran_short = [](std::string_view message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM.data(), std::string(message).c_str());
  };
  if (!output_failed()) walk_trees(walk, args.dirs);
  if (!walk.stopped) write_output(tree_report_end(walk.items));
  progress_end(progress);
  return finish_output(walk.status, PROGRAM);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words = host::command_line_words(argc, argv);
  if (words.empty()) words.emplace_back(PROGRAM);
  host::prepare_output();
  try {
    return run(words);
  } catch (const std::bad_alloc&) {
    std::printf("Memory allocation error\n");
    return finish_output(1, PROGRAM);
  }
}
