// fensum-tree: the checker's report of every regular file below each DIR.
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/output.h"
#include "console/progress.h"
#include "crc/crc_engine.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "walk/walk.h"

namespace {

constexpr std::string_view PROGRAM = "fensum-tree";

constexpr std::string_view HELP =
    "Usage: fensum-tree [OPTIONS] DIR...\n"
    "Report the size, last-write stamp, 16-bit and 32-bit CRC of every regular file below each DIR,\n"
    "in fensum's format, directory by directory in name order.\n"
    "\n"
    "  --follow           walk links to directories too (loops are left out)\n"
    "  --one-file-system  stay on each DIR's file system\n"
    "  -q, --quiet        no progress line on standard error\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end of the options\n"
    "\n"
    "Exit status: 0 when every file was read, 1 for a bad command line or memory that ran out,\n"
    "2 when a DIR was empty, not found or could not be read, or a file or directory could not be\n"
    "read, 3 when standard output could not be written.\n";

struct Arguments {
  TreeOptions options;
  bool quiet = false;
  std::vector<std::string> dirs;
};

// A message when the words are wrong; an empty one after --help or --version, with done set.
std::string parse_arguments(const std::vector<std::string>& words, Arguments& args, bool& done) {
  bool options_ended = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word.size() < 2 || word[0] != '-') {
      args.dirs.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--follow") {
      args.options.follow = true;
    } else if (word == "--one-file-system") {
      args.options.one_file_system = true;
    } else if (word == "-q" || word == "--quiet") {
      args.quiet = true;
    } else if (word == "--help") {
      std::fwrite(HELP.data(), 1, HELP.size(), stdout);
      done = true;
      return {};
    } else if (word == "--version") {
      std::printf("%s %s\n", PROGRAM.data(), FENSUM_VERSION);
      done = true;
      return {};
    } else {
      return "unknown option '" + word + "'";
    }
  }
  if (args.dirs.empty()) return "expected at least one DIR";
  return {};
}

int run(const std::vector<std::string>& words) {
  Arguments args;
  bool done = false;
  if (const std::string problem = parse_arguments(words, args, done); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM.data(), problem.c_str(),
                 PROGRAM.data());
    return 1;
  }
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
  walk.dir_failed = [](std::string_view message) {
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
