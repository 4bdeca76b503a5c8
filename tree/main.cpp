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
#include "driver/directory_prefix.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "text/shown.h"
#include "walk/walk.h"

namespace {

constexpr std::string_view PROGRAM = "fensum-tree";

// The lines of a piece of the report that is no file's block, as comments of an SFV file; on
// standard error as well where they are trouble.
void sfv_comments(std::string_view text, bool trouble) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    write_output("; " + std::string(line) + "\n");
    if (trouble) std::fprintf(stderr, "%s: %.*s\n", PROGRAM.data(), static_cast<int>(line.size()), line.data());
  }
}

constexpr std::string_view HELP =
    "Usage: fensum-tree [OPTIONS] DIR...\n"
    "Report the size, last-write stamp, 16-bit and 32-bit CRC of every regular file below each DIR,\n"
    "in fensum's format, directory by directory in name order.\n"
    "\n"
    "  --exclude=PATTERN  leave out the files and directories PATTERN matches (see the manual):\n"
    "                     a name at any depth, with '/' a path below DIR, ending in '/' only\n"
    "                     directories; wildcards * ? [...]; may be given again\n"
    "  --exclude-from=FILE  the patterns of FILE, one a line ('#' begins a comment line)\n"
    "  --exclude-junk     leave out the files the systems leave in trees (Thumbs.db, .DS_Store, ...)\n"
    "  --follow           walk links to directories too (loops are left out)\n"
    "  --format=sfv       an SFV file instead: each file's path and CRC-32, paths as DIR and the\n"
    "                     path below it, other lines as comments\n"
    "  --one-file-system  stay on each DIR's file system\n"
    "  -q, --quiet        no progress line on standard error\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end of the options\n"
    "\n"
    "Exit status: 0 when every file was read, 1 for a bad command line or memory that ran out,\n"
    "2 when a DIR was not found or a file or directory could not be read, 3 when standard output\n"
    "could not be written.\n";

struct Arguments {
  TreeOptions options;
  bool quiet = false;
  bool sfv = false;
  Excludes excludes;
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
    } else if (word.starts_with("--exclude=") || word.starts_with("--exclude-from=")) {
      const std::size_t equals = word.find('=');
      const std::string value = word.substr(equals + 1);
      const auto problem = equals == 9 ? add_exclude(args.excludes, value) : add_excludes_from(args.excludes, value);
      if (problem) return *problem;
    } else if ((word == "--exclude" || word == "--exclude-from") && i + 1 < words.size()) {
      const std::string& value = words[++i];
      const auto problem =
          word == "--exclude" ? add_exclude(args.excludes, value) : add_excludes_from(args.excludes, value);
      if (problem) return *problem;
    } else if (word == "--exclude-junk") {
      add_junk_excludes(args.excludes);
    } else if (word == "--format=sfv") {
      args.sfv = true;
    } else if (word.starts_with("--format=")) {
      return "unknown format '" + word.substr(9) + "': the only one is sfv";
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

// The SFV form of the report: for each DIR, a line per file of its path as DIR and the path below
// it ("." left out) and its CRC-32; the report's other lines as comments, and on standard error
// where they end the run with trouble.
int run_sfv(const Arguments& args) {
  write_output("; fensum-tree " FENSUM_VERSION ": the CRC-32 of every regular file\n");
  build_crc_tables();
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) throw std::bad_alloc();
  Progress progress;
  progress.on =
      !args.quiet && host::is_terminal(host::StandardStream::error) && !host::is_terminal(host::StandardStream::output);
  const ReadAheadPtr ahead = start_read_ahead();
  int status = 0;
  for (const std::string& dir : args.dirs) {
    const std::string prefix = shown(tree_prefix(dir));
    std::string lead = dir == "." ? std::string() : shown(dir);
    if (!lead.empty() && !is_separator(HOST_SYNTAX, lead.back()) && !(HOST_SYNTAX.drives && lead.back() == ':'))
      lead += HOST_SYNTAX.separator;
    TreeWalk walk{args.options, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK), ahead.get(),
                  [&](const PassResult& piece) {
                    if (piece.block) {
                      const std::string_view path =
                          std::string_view(piece.text).substr(piece.text.starts_with(prefix) ? prefix.size() : 0);
                      char crc[12];
                      std::snprintf(crc, sizeof crc, " %08X\n", static_cast<unsigned>(piece.block->crcs.crc32));
                      write_output(lead + std::string(path) + crc);
                    } else {
                      sfv_comments(piece.text, piece.status != 0);
                    }
                    return !output_failed();
                  },
                  [&progress](std::uint64_t bytes) { progress_file(progress, bytes); }};
    walk.unprinted_blocks = true;
    walk.excludes = &args.excludes;
    if (!output_failed()) walk_trees(walk, std::span<const std::string>(&dir, 1));
    if (walk.status != 0) status = walk.status;
  }
  progress_end(progress);
  return finish_output(status, PROGRAM);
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

  if (args.sfv) return run_sfv(args);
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
  walk.excludes = &args.excludes;
  if (!output_failed()) walk_trees(walk, args.dirs);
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
