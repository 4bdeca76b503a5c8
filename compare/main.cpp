// fensum-compare: what differs between two reports of fensum, fensumd or fensum-tree, or two
// trees, and nothing else.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "compare/bounded.h"
#include "compare/in_step.h"
#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/side_copy.h"
#include "compare/sides.h"
#include "compare/two_at_once.h"
#include "compare/walked_tree.h"
#include "console/options.h"
#include "console/progress.h"
#include "crc/crc_engine.h"
#include "driver/directory_prefix.h"
#include "host/capacity.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "host/temp_file.h"
#include "host/tree.h"
#include "text/exclude.h"
#include "text/shown.h"
#include "walk/walk.h"

namespace {

constexpr std::string_view PROGRAM = "fensum-compare";

enum : int {
  STAMPS,
  IGNORE_STAMPS,
  STAMP_OFFSET,
  ZONE_OFFSET,
  ROOT_A,
  ROOT_B,
  FOLLOW,
  ONE_FILE_SYSTEM,
  EXCLUDE,
  EXCLUDE_FROM,
  EXCLUDE_JUNK,
  IGNORE_ONLY_A,
  IGNORE_ONLY_B,
  FORMAT,
  COLOR,
  MEMORY,
  QUIET,
  SILENT
};

constexpr Option OPTIONS[] = {
    {STAMPS, 0, "stamps", "", "a last-write stamp that differs makes the reports differ"},
    {IGNORE_STAMPS, 0, "ignore-stamps", "", "leave out files whose stamps alone differ"},
    {STAMP_OFFSET, 0, "stamp-offset", "HOURS", "B's clock is HOURS ahead of A's (behind when negative)"},
    {ZONE_OFFSET, 0, "zone-offset", "HOURS",
     "the same, and a stamp may differ by an hour more or less (two zones, one of them on summer time)"},
    {ROOT_A, 0, "root-a", "DIR",
     "the directory that A's files pair below (default: the directory each run ran in, or the longest one "
     "its paths share)"},
    {ROOT_B, 0, "root-b", "DIR", "the same for B"},
    follow_option(FOLLOW),
    one_file_system_option(ONE_FILE_SYSTEM),
    exclude_option(EXCLUDE),
    exclude_from_option(EXCLUDE_FROM),
    exclude_junk_option(EXCLUDE_JUNK),
    {IGNORE_ONLY_A, 0, "ignore-only-a", "", "files only in A do not make the reports differ (a subset checked)"},
    {IGNORE_ONLY_B, 0, "ignore-only-b", "",
     "files only in B do not make the reports differ (a copy into a place that held files)"},
    {FORMAT, 0, "format", "FORMAT", "tsv: one line per file that differs, fields separated by tabs, no summary"},
    {MEMORY, 0, "memory", "SIZE",
     "hold at most SIZE in memory (suffixes K, M, G, T, or % of the memory), the rest in temporary files in "
     "TMPDIR (default: a quarter of the memory, at most 1G)"},
    {COLOR, 0, "color", "WHEN", "colour the answer: never, always, or auto (on a terminal, where NO_COLOR is not set)"},
    quiet_option(QUIET),
    {SILENT, 's', "silent", "", "print nothing: the exit status alone tells"},
};

constexpr Program PROGRAM_TEXT{
    PROGRAM,
    FENSUM_VERSION,
    "REPORT_A REPORT_B",
    "List what differs between two reports of fensum, fensumd or fensum-tree: the answer first, then "
    "one line per file or whole directory, then the counts. Either report may be - for standard input, "
    "a directory, which is read as fensum-tree reads it, an SFV file (CRC-32s alone) or a zip archive "
    "(its central directory).\n",
    OPTIONS,
    "Exit status: 0 when every file pairs with the same contents, 1 when anything differs, "
    "2 for trouble (a report that cannot be read or is not a report, a bad command line, no memory).\n"};

constexpr int TROUBLE = USAGE_ERROR;

// Messages quote command-line words and report paths: they are shown as the paths of the output are.
void complain(std::string_view message) { std::fprintf(stderr, "%s: %s\n", PROGRAM.data(), shown(message).c_str()); }

enum class Format { text, tsv, silent };
enum class Colour { never, always, automatic };

struct Arguments {
  CompareOptions options;
  Excludes excludes;
  TreeOptions tree;  // how a directory given is walked
  Format format = Format::text;
  Colour colour = Colour::automatic;
  bool quiet = false;  // no progress line
  std::optional<std::string> root_a, root_b;
  std::vector<std::string> reports;
  std::optional<std::uint64_t> memory;
};

// A size with the usual suffixes: K, M, G, T (powers of 1024, with or without "iB"; "B" alone
// for bytes) or % of the physical memory.
std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  }
  if (digits == 0) return std::nullopt;
  std::string_view suffix = text.substr(digits);
  if (suffix == "%") {
    if (value == 0 || value > 100) return std::nullopt;
    return host::physical_memory() / 100 * value;
  }
  if (suffix == "b" || suffix == "B") suffix = {};
  int shift = 0;
  if (!suffix.empty()) {
    const std::string_view units = "KMGT";
    const std::size_t unit = units.find(static_cast<char>(suffix[0] == 'k' ? 'K' : suffix[0]));
    if (unit == std::string_view::npos) return std::nullopt;
    suffix.remove_prefix(1);
    if (!suffix.empty() && suffix != "iB" && suffix != "B") return std::nullopt;
    shift = 10 * static_cast<int>(unit + 1);
  }
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

// By default a quarter of the physical memory, at most 1 GiB.
std::uint64_t default_memory() {
  const std::uint64_t physical = host::physical_memory();
  constexpr std::uint64_t most = std::uint64_t{1} << 30;
  return physical == 0 ? most : std::min(most, physical / 4);
}

bool parse_hours(std::string_view text, int& hours) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Clocks of the world lie at most 26 hours apart.
  if (value > 26) return false;
  hours = negative ? -value : value;
  return true;
}

// Parses the words; a message when they are wrong, nothing (and done after --help or --version).
std::optional<std::string> parse_arguments(const std::vector<std::string>& words, Arguments& args, bool& done) {
  CommandLine line;
  if (auto problem = parse_command_line(PROGRAM_TEXT, words, line)) return problem;
  done = line.done;
  if (done) return std::nullopt;
  int offsets = 0;
  for (const GivenOption& given : line.options) {
    switch (given.id) {
      case STAMPS: args.options.stamps_count = true; break;
      case IGNORE_STAMPS: args.options.ignore_stamps = true; break;
      case STAMP_OFFSET:
      case ZONE_OFFSET:
        if (!parse_hours(given.value, args.options.stamp_offset_hours))
          return "invalid number of hours '" + std::string(given.value) + "': a whole number from -26 to 26";
        if (offsets++ > 0) return "give one of --stamp-offset and --zone-offset, once";
        args.options.summer_time = given.id == ZONE_OFFSET;
        break;
      case ROOT_A: args.root_a = std::string(given.value); break;
      case ROOT_B: args.root_b = std::string(given.value); break;
      case FOLLOW: args.tree.follow = true; break;
      case ONE_FILE_SYSTEM: args.tree.one_file_system = true; break;
      case EXCLUDE:
      case EXCLUDE_FROM:
      case EXCLUDE_JUNK:
        if (auto problem = take_exclude(args.excludes, given, EXCLUDE)) return problem;
        break;
      case IGNORE_ONLY_A: args.options.ignore_only_a = true; break;
      case IGNORE_ONLY_B: args.options.ignore_only_b = true; break;
      case COLOR:
        if (given.value == "never")
          args.colour = Colour::never;
        else if (given.value == "always")
          args.colour = Colour::always;
        else if (given.value == "auto")
          args.colour = Colour::automatic;
        else
          return "unknown colour choice '" + std::string(given.value) + "': never, always or auto";
        break;
      case FORMAT:
        if (given.value != "tsv") return "unknown format '" + std::string(given.value) + "': the only one is tsv";
        if (args.format != Format::silent) args.format = Format::tsv;
        break;
      case MEMORY:
        args.memory = parse_size(given.value);
        if (!args.memory || *args.memory == 0) return "invalid size '" + std::string(given.value) + "'";
        break;
      case QUIET: args.quiet = true; break;
      case SILENT: args.format = Format::silent; break;
    }
  }
  args.reports = std::move(line.operands);
  if (args.options.stamps_count && args.options.ignore_stamps) return "--stamps and --ignore-stamps exclude each other";
  if (args.reports.empty()) return "missing operand";
  if (args.reports.size() == 1) return "missing operand after '" + args.reports[0] + "'";
  if (args.reports.size() > 2) return "extra operand '" + args.reports[2] + "'";
  if (args.reports[0] == "-" && args.reports[1] == "-") return "only one report can be standard input";
  for (const std::string& report : args.reports)
    if (report.empty()) return std::string("an empty word '' names no report and no directory");
  return std::nullopt;
}

// The message for a report that could not be read.
std::string failure_message(const std::string& label, const ReadFailure& failure) {
  if (failure.line == 0) return label + ": " + failure.message;
  return label + ":" + std::to_string(failure.line) + ": " + failure.message;
}

// A directory as a report: walked and read as fensum-tree reads it, each record of its walk taken
// into the report's entries as it comes. reads_wait, where given, is called once workers read its
// files: on one processor, once its reads wait for the disk. The walk ends early once hooks.stop,
// where given, says so; where said is given, what the walk tells of DIRs it could not read goes
// there.
std::string read_directory_side(const std::string& name, const TreeOptions& options, Report& report, Progress& progress,
                                const std::function<void()>& reads_wait, const ReadHooks& hooks,
                                const Excludes& excludes, std::vector<std::string>* said = nullptr) {
  report.name = name;
  WalkedTree tree = start_walked_tree(report, shown(tree_prefix(name)));
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) throw std::bad_alloc();
  // The walk outlives its workers, whose passes read its listings.
  TreeWalk walk{options, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK)};
  const ReadAheadPtr ahead = start_read_ahead();
  walk.ahead = ahead.get();
  const auto take = [&tree, &report, &ahead, &reads_wait, &hooks, waited = false](const WalkRecord& record) mutable {
    const WalkVerdict verdict = take_record(tree, record);
    if (hooks.after_piece) hooks.after_piece(report);
    if (hooks.stop && hooks.stop()) return WalkVerdict::stop;
    if (reads_wait && !waited && ahead && workers_reading(*ahead)) {
      waited = true;
      reads_wait();
    }
    return verdict;
  };
  walk.visitor =
      WalkVisitor{.visit = take, .file_done = [&progress](std::uint64_t bytes) { progress_file(progress, bytes); }};
  walk.excludes = &excludes;
  walk.dir_failed = [said](std::string_view message) {
    if (said)
      said->emplace_back(message);
    else
      complain(message);
  };
  std::vector<std::string> short_of;
  walk.ran_short = [&short_of](std::string_view message) { short_of.emplace_back(message); };
  walk_trees(walk, std::span<const std::string>(&name, 1));
  report.excluded = walk.excluded;
  for (const std::string& message : short_of)
    report.unread.push_back(" " + message + ": the walk ran short, and did not read all of the tree");
  return tree.failure ? failure_message(name, *tree.failure) : std::string();
}

bool zip_named(std::string_view name) {
  return name.size() >= 4 && name[name.size() - 4] == '.' && fold(name[name.size() - 3]) == 'z' &&
         fold(name[name.size() - 2]) == 'i' && fold(name[name.size() - 1]) == 'p';
}

// A side as given: a directory to walk, or a file (or standard input) whose first bytes are taken
// to tell a report, an SFV file and a zip archive apart.
struct CloseFile {
  void operator()(std::FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};
struct GivenSide {
  std::string label;
  bool walked = false;
  std::unique_ptr<std::FILE, CloseFile> stream;
  SideHead head;
  std::string problem;  // why it cannot be read
};

GivenSide open_side(const std::string& name) {
  GivenSide side;
  const bool from_stdin = name == "-";
  side.label = from_stdin ? "(standard input)" : name;
  host::Directory directory;
  const host::Error opened = from_stdin ? host::Error::not_found : host::open_tree_root(name, directory);
  side.walked = opened == host::Error::none;
  if (side.walked) return side;
  // A directory there that could not be opened is not read as a report file.
  if (opened == host::Error::too_many_open_files || opened == host::Error::no_memory) {
    side.problem = side.label + ": " + std::string(failure_words(opened));
    return side;
  }
  std::FILE* const stream = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
  if (stream == nullptr) {
    side.problem = side.label + ": " + std::strerror(errno);
    return side;
  }
  side.stream.reset(stream);
  side.head = sniff_side(stream, !from_stdin && zip_named(name));
  return side;
}

// Reads one side, a report, an SFV file, a zip archive or a directory: an empty text, or the
// message that names the file (and the line) when it cannot.
std::string read_side(const std::string& name, GivenSide& side, const Arguments& args, Report& report,
                      Progress& progress, const ReadHooks& hooks, const std::function<void()>& reads_wait = {}) {
  if (!side.problem.empty()) return side.problem;
  if (side.walked) return read_directory_side(name, args.tree, report, progress, reads_wait, hooks, args.excludes);
  report.name = side.label;
  const std::optional<ReadFailure> failure = read_side_stream(side.stream.get(), side.head, report, hooks);
  side.stream.reset();
  return failure ? failure_message(side.label, *failure) : std::string();
}

// Whether the rest of a report file is no larger than the share of the bound that a side held in
// memory takes (an offset past a long's range: no). A file that cannot go back to where it was
// has a problem, said where the side is read.
bool fits_in_share(GivenSide& side, const MemoryBound& bound) {
  std::FILE* const file = side.stream.get();
  const long at = std::ftell(file);
  if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (std::fseek(file, at, SEEK_SET) != 0) {
    side.problem = side.label + ": " + std::strerror(errno);
    return false;
  }
  return end >= at && static_cast<std::uint64_t>(end - at) <= in_memory_limit(bound);
}

// A side from a pipe or standard input read again: from its copy's file and the rest of its stream,
// or, where nothing went to a file, from what the copy holds and the rest of the stream.
GivenSide side_again(GivenSide& given, SideCopy& copy) {
  GivenSide side;
  side.label = given.label;
  if (!copy.file) {
    side.stream = std::move(given.stream);
    side.head.bytes = std::move(copy.held);
    drop_side_copy(copy);
    return side;
  }
  std::FILE* const file = side_copy_again(copy, given.stream.get());
  if (file == nullptr) {
    side.problem = side.label + ": " + std::strerror(errno);
    return side;
  }
  side.stream.reset(file);
  side.head = sniff_side(file);
  return side;
}

// Colour where asked, or on a terminal that shows it unless NO_COLOR is set.
bool colour_wanted(Colour colour) {
  if (colour != Colour::automatic) return colour == Colour::always;
  const char* no_colour = std::getenv("NO_COLOR");
  return (no_colour == nullptr || *no_colour == '\0') && host::terminal_takes_colours();
}

bool roots_of(Report& report, const std::optional<std::string>& given) {
  const std::optional<std::string> problem = find_roots(report, given);
  if (!problem) return true;
  complain(report.name + ":" + *problem);
  return false;
}

// Reads both sides, compares them and prints what differs: the exit status.
int run_comparison(const Arguments& args) {
  Report a, b;
  // The two reports are read at once, or one after the other when no thread can be had; a
  // directory's files are read on workers of its own, with one progress line for both. On one
  // processor B is read beside A only once A's reads wait for the disk: from the cache, a second
  // thread would only take turns with the first.
  build_crc_tables();
  Progress progress;
  progress.on = !args.quiet && args.format != Format::silent && host::is_terminal(host::StandardStream::error);
  GivenSide given_a = open_side(args.reports[0]), given_b = open_side(args.reports[1]);
  // Each side is held in memory as long as it is small beside the bound; past that its entries go
  // to a spill as they are read, and both sides are compared by the bounded path. An SFV file or a
  // zip archive is read whole, and the other side beside it stays in memory too.
  const MemoryBound bound{static_cast<std::size_t>(std::min<std::uint64_t>(*args.memory, SIZE_MAX))};
  const std::string directory = host::temporary_directory();
  SpilledSide side_a, side_b;
  side_a.root = args.root_a;
  side_b.root = args.root_b;
  side_a.excludes = side_b.excludes = &args.excludes;
  // A walked tree's names are shown as a report shows them where the other side is a report.
  const bool walked_a = given_a.walked, walked_b = given_b.walked;
  side_a.show_names = walked_a && !walked_b;
  side_b.show_names = walked_b && !walked_a;
  const bool whole = given_a.head.form != SideForm::report || given_b.head.form != SideForm::report;
  auto hooks = [&](SpilledSide& side) {
    ReadHooks hooks;
    hooks.line_limit = std::min(LINE_LIMIT, bound.bytes);
    hooks.after_piece = [&side, &bound, &directory](Report& report) {
      side.report = &report;
      if (!side.spilling && report.text.size() + report.entries.size() * sizeof(Entry) > in_memory_limit(bound))
        start_spilling(side, bound, directory);
      if (side.spilling) take_entries(side);
    };
    return hooks;
  };
  // Each walk plans with every descriptor spare: where they are few, the sides stay in memory rather
  // than take descriptors for temporary files that a walk would need.
  constexpr std::size_t FEW_DESCRIPTORS = 64;
  const bool few_descriptors = host::spare_descriptors() < FEW_DESCRIPTORS;
  const ReadHooks hooks_a = whole || (few_descriptors && walked_a) ? ReadHooks{} : hooks(side_a);
  const ReadHooks hooks_b = whole || (few_descriptors && walked_b) ? ReadHooks{} : hooks(side_b);
  // A report that did not read a tree it names accounts for none of it: the comparison is listed, and
  // is trouble.
  bool unread = false;
  const auto tell_unread = [&] {
    for (const Report* report : {&a, &b}) {
      for (const std::string& problem : report->unread) complain(report->name + ":" + problem);
      unread = unread || !report->unread.empty();
      if (report->without_end)
        complain(report->name +
                 ": written by an earlier fensum-tree, whose runs have no end line: a report cut short would not be "
                 "noticed");
    }
  };
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  CompareOptions options = args.options;
  // A whole directory is one line of the listing; the TSV lines are one a file.
  options.directories = args.format == Format::text;
  const bool colour = args.format == Format::text && colour_wanted(args.colour);
  // The answer first, once the counts are known, then the differences.
  const auto answer = [&](const Comparison& counted) {
    tell_unread();
    if (args.format == Format::text) std::printf("%s\n", verdict_line(counted, options, colour, !unread).c_str());
  };
  const auto print = [&](const Difference& d, const Report& x, const Report& y) {
    if (args.format == Format::silent) return;
    const std::string line = args.format == Format::tsv ? tsv_line(d, x, y) : difference_line(d, x, y, options, colour);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  std::string problem_a, problem_b;
  Comparison comparison;
  // Sides that can be read again, trees walked here or reports in files, and reports from pipes or
  // standard input, whose bytes are kept as they are read, are read each on a thread of its own and
  // paired as they come once they pass the bound, where each is one run of fensum-tree over one DIR
  // or one checker's answer over one directory; where one turns out otherwise, both are read again
  // the other way. Where names pair without regard to case, a walk's order is not the keys' order;
  // where roots are given, entries may fall outside them.
  const auto report_stream = [](GivenSide& side) {
    return side.problem.empty() && !side.walked && side.head.form == SideForm::report && !side.head.failure;
  };
  const auto copied = [&](GivenSide& side, const std::string& name) {
    return report_stream(side) && (name == "-" || std::fseek(side.stream.get(), 0, SEEK_CUR) != 0);
  };
  const auto again = [&](GivenSide& side, const std::string& name) {
    return side.walked || (report_stream(side) && !copied(side, name));
  };
  SideCopy copies[2];
  const bool in_step = !few_descriptors && host::processors() > 1 && !HOST_SYNTAX.drives && !args.root_a &&
                       !args.root_b && (again(given_a, args.reports[0]) || copied(given_a, args.reports[0])) &&
                       (again(given_b, args.reports[1]) || copied(given_b, args.reports[1]));
  bool read = false, paired = false;
  if (in_step) {
    std::vector<std::string> said[2];
    InStepSide sides[2];
    for (int s = 0; s < 2; ++s) {
      sides[s].report = s == 0 ? &a : &b;
      sides[s].excludes = &args.excludes;
      sides[s].show_names = s == 0 ? side_a.show_names : side_b.show_names;
      sides[s].spill = (s == 0 ? hooks_a : hooks_b).after_piece;
      GivenSide& given = s == 0 ? given_a : given_b;
      // A report in a file that fits in a side's share keeps the share (see InStepSide::fits); one
      // from a pipe streams past a few MiB, its copy read again where it must be.
      sides[s].fits = again(given, args.reports[s]) && !given.walked && fits_in_share(given, bound);
      if (copied(given, args.reports[s])) {
        SideCopy& copy = copies[s];
        start_side_copy(copy, directory, given.head.bytes);
        sides[s].spill = [&copy, spill = sides[s].spill](Report& report) {
          if (copy.on) drop_side_copy(copy);
          spill(report);
        };
        // A side whose reading has ended is held whole: it can be read again from memory.
        sides[s].streams = [&copy](bool ended) { return ended || copy_side_to_file(copy); };
      }
      sides[s].read = [&, s](const ReadHooks& hooks) {
        std::string& problem = s == 0 ? problem_a : problem_b;
        Report& report = *sides[s].report;
        if (given.walked) {
          problem =
              read_directory_side(args.reports[s], args.tree, report, progress, {}, hooks, args.excludes, &said[s]);
        } else if (copies[s].on) {
          // The stream stays open: where the side is read again, its rest follows the copy.
          ReadHooks keeping = hooks;
          keeping.taken = [&copy = copies[s]](std::string_view bytes) { keep_side_bytes(copy, bytes); };
          report.name = given.label;
          const std::optional<ReadFailure> failure = read_side_stream(given.stream.get(), given.head, report, keeping);
          problem = failure ? failure_message(given.label, *failure) : std::string();
        } else {
          problem = read_side(args.reports[s], given, args, report, progress, hooks);
        }
      };
    }
    const auto tell_said = [&] {
      for (const std::vector<std::string>& messages : said)
        for (const std::string& message : messages) complain(message);
    };
    bool trouble = false;
    const InStepOutcome outcome = read_in_step(
        sides, options, bound, directory,
        [&] {
          progress_end(progress);
          tell_said();
          for (const std::string& problem : {problem_a, problem_b})
            if (!problem.empty()) complain(problem);
          trouble = !problem_a.empty() || !problem_b.empty();
          return !trouble;
        },
        [&](const Counts& counts) {
          comparison.counts = counts;
          answer(comparison);
        },
        print);
    switch (outcome.end) {
      case InStepEnd::in_memory:
      case InStepEnd::spilled:
        tell_said();
        read = true;
        break;
      case InStepEnd::paired:
        if (trouble || outcome.result.stopped) return TROUBLE;
        comparison.counts = outcome.result.counts;
        comparison.stamp_hours = outcome.result.stamp_hours;
        read = paired = true;
        break;
      case InStepEnd::not_taken:
        // Read again the other way: what was read is let go, and what was said is said again.
        a = Report{};
        b = Report{};
        problem_a.clear();
        problem_b.clear();
        // The rests of two pipes are read at once: one writer may feed both.
        two_at_once([&] { given_a = copies[0].on ? side_again(given_a, copies[0]) : open_side(args.reports[0]); },
                    [&] { given_b = copies[1].on ? side_again(given_b, copies[1]) : open_side(args.reports[1]); });
        break;
    }
  }
  const auto read_a = [&] { problem_a = read_side(args.reports[0], given_a, args, a, progress, hooks_a); };
  const auto read_b = [&] { problem_b = read_side(args.reports[1], given_b, args, b, progress, hooks_b); };
  // Where descriptors are few, one walks after the other.
  if (read) {
  } else if (few_descriptors) {
    read_a();
    read_b();
  } else if (host::processors() == 1) {
    Beside beside{read_b};
    first_and_beside(
        [&] {
          problem_a = read_side(args.reports[0], given_a, args, a, progress, hooks_a, [&] { start_beside(beside); });
        },
        beside);
  } else {
    two_at_once(read_a, read_b);
  }
  if (!paired) {
    progress_end(progress);
    for (const std::string& problem : {problem_a, problem_b})
      if (!problem.empty()) complain(problem);
    if (!problem_a.empty() || !problem_b.empty()) return TROUBLE;
    // Two walked trees pair by their names as they are; a walked tree and a report, as reports show
    // names (a spilled side's as its entries are taken).
    if (a.real_names != b.real_names && !side_a.spilling && !side_b.spilling) show_names(a.real_names ? a : b);
  }
  if (paired) {
    // Paired as the sides came, and told.
  } else if (side_a.spilling || side_b.spilling) {
    side_a.report = &a;
    side_b.report = &b;
    const BoundedResult result = compare_spilled(
        side_a, side_b, options, bound, directory,
        [&](const Counts& counts) {
          comparison.counts = counts;
          answer(comparison);
        },
        print);
    if (result.problem) {
      complain((result.problem_side == 'A' ? a : b).name + ":" + *result.problem);
      return TROUBLE;
    }
    comparison.counts = result.counts;
    comparison.stamp_hours = result.stamp_hours;
  } else {
    if (!roots_of(a, args.root_a) || !roots_of(b, args.root_b)) return TROUBLE;
    // Both sides alike: a tree's walk left out what it matched, in its host's case; what the reports
    // hold is matched in the case the two sides' paths pair in.
    const bool fold = keys_folded(a, b);
    exclude_entries(a, args.excludes, fold);
    exclude_entries(b, args.excludes, fold);
    comparison = compare_reports(a, b, options);
    answer(comparison);
    for (const Difference& d : comparison.differences) print(d, a, b);
  }
  const int status = unread ? TROUBLE : comparison_status(comparison, options);
  if (args.format == Format::silent) return status;
  if (args.format == Format::text) {
    const std::string summary = summary_line(comparison.counts);
    if (!summary.empty()) std::printf("%s\n", summary.c_str());
    std::fputs(summary_notes(comparison, a, b, options).c_str(), stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: can't write standard output: %s\n", PROGRAM.data(), std::strerror(errno));
    return TROUBLE;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Reports are read as bytes: a CR before each LF is dropped by the reader, and 0x1A is no end.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // Memory that runs out, or anything else the library throws, ends the run with one line and
  // status 2, never with an abort. Where the address space cannot hold even the start of a run,
  // the C++ library's reserve for the exceptions it throws when memory runs out (a few dozen KiB,
  // taken before main) may be missing too: that is said at once, before anything is thrown.
  if (void* room = std::malloc(96 * 1024)) {
    std::free(room);
  } else {
    std::fputs("fensum-compare: out of memory\n", stderr);
    return TROUBLE;
  }
  try {
    Arguments args;
    bool done = false;
    if (const auto problem = parse_arguments(std::vector<std::string>(argv, argv + argc), args, done))
      return usage_error(PROGRAM_TEXT, *problem);
    if (done) return std::fflush(stdout) == 0 ? 0 : TROUBLE;
    if (!args.memory) args.memory = default_memory();
    return run_comparison(args);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& error) {
    complain(error.what());
  }
  return TROUBLE;
}
