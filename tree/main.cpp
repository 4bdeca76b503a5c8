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
#include "driver/directory_prefix.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "text/exclude.h"
#include "text/shown.h"
#include "walk/report_text.h"
#include "walk/walk.h"

namespace {

// Passed to printf's %s through data(), which works because the view covers a whole literal with
// its ending NUL.
constexpr std::string_view PROGRAM = "fensum-tree";

enum : int { EXCLUDE, EXCLUDE_FROM, EXCLUDE_JUNK, FOLLOW, FORMAT, ONE_FILE_SYSTEM, QUIET };

constexpr Option OPTIONS[] = {
    exclude_option(EXCLUDE),
    exclude_from_option(EXCLUDE_FROM),
    exclude_junk_option(EXCLUDE_JUNK),
    follow_option(FOLLOW),
    {FORMAT, 0, "format", "FORMAT",
     "sfv: an SFV file instead of a report, each file's path (DIR and the path below it) and CRC-32"},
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

struct Arguments {
  TreeOptions options;
  bool quiet = false;
  bool sfv = false;
  Excludes excludes;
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
      case EXCLUDE:
      case EXCLUDE_FROM:
      case EXCLUDE_JUNK:
        if (auto problem = take_exclude(args.excludes, given, EXCLUDE)) return problem;
        break;
      case FOLLOW: args.options.follow = true; break;
      case FORMAT:
        if (given.value != "sfv") return "unknown format '" + std::string(given.value) + "': the only one is sfv";
        args.sfv = true;
        break;
      case ONE_FILE_SYSTEM: args.options.one_file_system = true; break;
      case QUIET: args.quiet = true; break;
    }
  }
  args.dirs = std::move(line.operands);
  if (args.dirs.empty()) return "missing operand";
  return std::nullopt;
}

// The line is drawn only where it cannot mix with the report.
bool progress_wanted(const Arguments& args) {
  return !args.quiet && host::is_terminal(host::StandardStream::error) &&
         !host::is_terminal(host::StandardStream::output);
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
  progress.on = progress_wanted(args);
  int status = 0;
  std::string text;
  for (const std::string& dir : args.dirs) {
    const std::string prefix = tree_prefix(dir);
    std::string lead = dir == "." ? std::string() : shown(dir);
    if (!lead.empty() && !is_separator(HOST_SYNTAX, lead.back()) && !(HOST_SYNTAX.drives && lead.back() == ':'))
      lead += HOST_SYNTAX.separator;
    const auto write = [&](const WalkRecord& record) {
      if (record.kind == RecordKind::file) {
        const std::string_view path = record.path.substr(record.path.starts_with(prefix) ? prefix.size() : 0);
        char crc[12];
        std::snprintf(crc, sizeof crc, " %08X\n", static_cast<unsigned>(record.fields.crcs.crc32));
        write_output(lead + shown(path) + crc);
      } else {
        text.clear();
        print_record(record, text);
        sfv_comments(text, record.status != 0);
      }
      return output_failed() ? WalkVerdict::stop : WalkVerdict::go_on;
    };
    // The walk outlives its workers, whose passes read its listings.
    TreeWalk walk{
        args.options, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK), nullptr,
        WalkVisitor{.visit = write, .file_done = [&progress](std::uint64_t bytes) { progress_file(progress, bytes); }}};
    walk.excludes = &args.excludes;
    const ReadAheadPtr ahead = start_read_ahead();
    walk.ahead = ahead.get();
    if (!output_failed()) walk_trees(walk, std::span<const std::string>(&dir, 1));
    if (walk.status != 0) status = walk.status;
  }
  progress_end(progress);
  return finish_output(status, PROGRAM);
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
  if (args.sfv) return run_sfv(args);

  const std::string head = tree_report_head(words[0], args.dirs);
  write_output(head);
  output_failed();  // a failed write is noted now, while errno still says why

  build_crc_tables();
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) throw std::bad_alloc();

  Progress progress;
  progress.on = progress_wanted(args);
  // Each record is printed where it was made, on the workers, and written out in its turn, after
  // the empty line that the first of a DIR after the first has; a DIR not read is printed here.
  std::string text;
  const auto write = [&text](const WalkRecord& record) {
    if (record.prepared.empty()) {
      text.clear();
      print_record(record, text);
      write_output(text);
    } else {
      if (record.next_dir) write_output("\n");
      write_output(record.prepared);
    }
    return output_failed() ? WalkVerdict::stop : WalkVerdict::go_on;
  };
  const auto print = [](const WalkRecord& record, std::string& printed) { print_record(record, printed); };
  // The walk outlives its workers, whose passes read its listings.
  TreeWalk walk{args.options, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK), nullptr,
                WalkVisitor{.visit = write,
                            .file_done = [&progress](std::uint64_t bytes) { progress_file(progress, bytes); },
                            .prepare = print}};
  const ReadAheadPtr ahead = start_read_ahead();
  walk.ahead = ahead.get();
  walk.excludes = &args.excludes;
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
  // argv may be empty, and run reads the first word as the program's name for the report's banner.
  if (words.empty()) words.emplace_back(PROGRAM);
  host::prepare_output();
  try {
    return run(words);
  } catch (const std::bad_alloc&) {
    // walk_trees prints the results already handed out before it lets bad_alloc through, so this
    // line follows them in the report.
    std::printf("Memory allocation error\n");
    return finish_output(1, PROGRAM);
  }
}
