// fensum-compare: what differs between two reports of fensum, fensumd or fensum-tree, or two
// trees, and nothing else.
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

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/sides.h"
#include "compare/two_at_once.h"
#include "console/progress.h"
#include "crc/crc_engine.h"
#include "host/capacity.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "host/tree.h"
#include "text/shown.h"
#include "walk/walk.h"

namespace {

constexpr std::string_view PROGRAM = "fensum-compare";

constexpr std::string_view HELP =
    "Usage: fensum-compare [OPTIONS] REPORT_A REPORT_B\n"
    "List what differs between two reports of fensum, fensumd or fensum-tree, one line per file, then\n"
    "a summary. Either report may be - for standard input, a directory, which is read as\n"
    "fensum-tree reads it, an SFV file (CRC-32s alone) or a zip archive (its central directory).\n"
    "\n"
    "  --stamps              a last-write stamp that differs makes the reports differ\n"
    "  --ignore-stamps       leave out files whose stamps alone differ\n"
    "  --stamp-offset=HOURS  B's clock is HOURS ahead of A's (behind when negative)\n"
    "  --zone-offset=HOURS   the same, and a stamp may differ by an hour more or less (two zones,\n"
    "                        one of them on summer time)\n"
    "  --root-a=DIR          the directory that A's files pair below (default: the directory each\n"
    "                        run ran in, or the longest one its paths share)\n"
    "  --root-b=DIR          the same for B\n"
    "  --exclude=PATTERN     leave out the files and directories PATTERN matches on both sides: a\n"
    "                        name at any depth, with '/' a path below the root, ending in '/' only\n"
    "                        directories; wildcards * ? [...]; may be given again\n"
    "  --exclude-from=FILE   the patterns of FILE, one a line ('#' begins a comment line)\n"
    "  --exclude-junk        leave out the files the systems leave in trees (Thumbs.db, .DS_Store, ...)\n"
    "  --ignore-only-a       files only in A do not make the reports differ (a subset copied)\n"
    "  --ignore-only-b       files only in B do not make the reports differ (a copy into a fuller place)\n"
    "  --format=tsv          one line per file that differs, fields separated by tabs, no summary\n"
    "  --color=WHEN          colour the answer: never, always, or auto (on a terminal, unless\n"
    "                        NO_COLOR is set)\n"
    "  -s, --quiet           print nothing, no progress line either: the exit status alone tells\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    end of the options\n"
    "\n"
    "Exit status: 0 when every file pairs with the same contents, 1 when anything differs,\n"
    "2 for trouble (a report that cannot be read or is not a report, a bad option, no memory).\n";

constexpr int TROUBLE = 2;

// Messages quote command-line words and report paths: they are shown as the paths of the output are.
void complain(std::string_view message) { std::fprintf(stderr, "%s: %s\n", PROGRAM.data(), shown(message).c_str()); }

int usage_error(const std::string& message) {
  complain(message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM.data());
  return TROUBLE;
}

enum class Format { text, tsv, quiet };
enum class Colour { never, always, automatic };

struct Arguments {
  CompareOptions options;
  Excludes excludes;
  Format format = Format::text;
  Colour colour = Colour::automatic;
  std::optional<std::string> root_a, root_b;
  std::vector<std::string> reports;
};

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

// Parses the words; a message when they are wrong, an empty one for --help or --version, done.
std::optional<std::string> parse_arguments(int argc, char** argv, Arguments& args, bool& done) {
  bool options_ended = false;
  int offsets = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options_ended || word == "-" || !word.starts_with('-')) {
      args.reports.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    auto value = [&]() -> std::optional<std::string_view> {
      if (equals != std::string_view::npos) return word.substr(equals + 1);
      if (i + 1 < argc) return std::string_view(argv[++i]);
      return std::nullopt;
    };
    if (name == "--help" && equals == std::string_view::npos) {
      std::fwrite(HELP.data(), 1, HELP.size(), stdout);
      done = true;
      return std::nullopt;
    } else if (name == "--version" && equals == std::string_view::npos) {
      std::printf("%s %s\n", PROGRAM.data(), FENSUM_VERSION);
      done = true;
      return std::nullopt;
    } else if (name == "--stamps" && equals == std::string_view::npos) {
      args.options.stamps_count = true;
    } else if (name == "--ignore-stamps" && equals == std::string_view::npos) {
      args.options.ignore_stamps = true;
    } else if (name == "--stamp-offset" || name == "--zone-offset") {
      const auto hours = value();
      if (!hours) return "option '" + std::string(name) + "' needs a number of hours";
      if (!parse_hours(*hours, args.options.stamp_offset_hours))
        return "invalid number of hours '" + std::string(*hours) + "': a whole number from -26 to 26";
      if (offsets++ > 0) return "give one of --stamp-offset and --zone-offset, once";
      args.options.summer_time = name == "--zone-offset";
    } else if (name == "--exclude" || name == "--exclude-from") {
      const auto pattern = value();
      if (!pattern) return "option '" + std::string(name) + "' needs " + (name == "--exclude" ? "a pattern" : "a file");
      const auto problem = name == "--exclude" ? add_exclude(args.excludes, *pattern)
                                               : add_excludes_from(args.excludes, std::string(*pattern));
      if (problem) return problem;
    } else if (name == "--exclude-junk" && equals == std::string_view::npos) {
      add_junk_excludes(args.excludes);
    } else if (name == "--ignore-only-a" && equals == std::string_view::npos) {
      args.options.ignore_only_a = true;
    } else if (name == "--ignore-only-b" && equals == std::string_view::npos) {
      args.options.ignore_only_b = true;
    } else if ((word == "-s" || name == "--quiet") && equals == std::string_view::npos) {
      args.format = Format::quiet;
    } else if (name == "--format") {
      const auto format = value();
      if (!format) return "option '--format' needs a format";
      if (*format != "tsv") return "unknown format '" + std::string(*format) + "': the only one is tsv";
      if (args.format != Format::quiet) args.format = Format::tsv;
    } else if (name == "--color" || name == "--colour") {
      const auto when = value();
      if (!when) return "option '" + std::string(name) + "' needs never, always or auto";
      if (*when == "never")
        args.colour = Colour::never;
      else if (*when == "always")
        args.colour = Colour::always;
      else if (*when == "auto")
        args.colour = Colour::automatic;
      else
        return "unknown colour choice '" + std::string(*when) + "': never, always or auto";
    } else if (name == "--root-a" || name == "--root-b") {
      const auto directory = value();
      if (!directory) return "option '" + std::string(name) + "' needs a directory";
      (name == "--root-a" ? args.root_a : args.root_b) = std::string(*directory);
    } else {
      return "unknown option '" + std::string(word) + "'";
    }
  }
  if (args.options.stamps_count && args.options.ignore_stamps) return "--stamps and --ignore-stamps exclude each other";
  if (args.reports.size() != 2) return "expected two reports, REPORT_A and REPORT_B";
  if (args.reports[0] == "-" && args.reports[1] == "-") return "only one report can be standard input";
  return std::nullopt;
}

// The message for a report that could not be read.
std::string failure_message(const std::string& label, const ReadFailure& failure) {
  if (failure.line == 0) return label + ": " + failure.message;
  return label + ":" + std::to_string(failure.line) + ": " + failure.message;
}

// Takes a piece of fensum-tree's report: its text, or a block by the values it would show.
void take_piece(ReportReader& reader, const PassResult& piece) {
  if (!piece.block) return feed_report(reader, piece.text);
  const BlockFields& block = *piece.block;
  const ShownStamp shown = shown_stamp(block.status);
  Entry values;
  values.bytes = block.byte_count;
  values.size = block.status.size;
  values.crc16 = block.crcs.crc16;
  values.crc32 = block.crcs.crc32;
  const auto field = [](int value) { return static_cast<std::uint8_t>(value); };
  values.stamp = stamp_of_clock(static_cast<unsigned>(shown.year), field(shown.month), field(shown.day),
                                field(shown.hour), field(shown.minute), field(shown.second), shown.pm);
  if (take_block(reader, piece.text, values)) return;
  std::string text;
  print_shown_block(piece.text, block, text);
  feed_report(reader, text);
}

// A directory as a report: walked and read as fensum-tree reads it, each piece of its report taken
// as it is made, its blocks without being printed. reads_wait, where given, is called once workers
// read its files: on one processor, once its reads wait for the disk.
std::string load_tree(const std::string& name, const Excludes& excludes, Report& report, Progress& progress,
                      const std::function<void()>& reads_wait) {
  ReportReader reader;
  reader.report.name = name;
  const std::span<const std::string> dirs(&name, 1);
  feed_report(reader, tree_report_head("fensum-tree", dirs));
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) throw std::bad_alloc();
  const ReadAheadPtr ahead = start_read_ahead();
  TreeWalk walk{{},
                std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK),
                ahead.get(),
                [&reader, &ahead, &reads_wait, waited = false](const PassResult& piece) mutable {
                  take_piece(reader, piece);
                  if (reads_wait && !waited && ahead && workers_reading(*ahead)) {
                    waited = true;
                    reads_wait();
                  }
                  return reader.state != ReaderState::done;
                },
                [&progress](std::uint64_t bytes) { progress_file(progress, bytes); }};
  walk.unprinted_blocks = true;
  walk.excludes = &excludes;
  walk_trees(walk, dirs);
  finish_report(reader);
  report = std::move(reader.report);
  report.excluded = walk.excluded;
  return reader.failure ? failure_message(name, *reader.failure) : std::string();
}

bool zip_named(std::string_view name) {
  return name.size() >= 4 && name[name.size() - 4] == '.' && fold(name[name.size() - 3]) == 'z' &&
         fold(name[name.size() - 2]) == 'i' && fold(name[name.size() - 1]) == 'p';
}

// Reads one report: an empty text, or the message that names the file (and the line) when it cannot.
std::string load(const std::string& name, const Excludes& excludes, Report& report, Progress& progress,
                 const std::function<void()>& reads_wait = {}) {
  const bool from_stdin = name == "-";
  const std::string label = from_stdin ? "(standard input)" : name;
  host::Directory directory;
  if (!from_stdin && host::open_tree_root(name, directory) == host::Error::none)
    return load_tree(name, excludes, report, progress, reads_wait);
  std::FILE* stream = stdin;
  if (!from_stdin && !(stream = std::fopen(name.c_str(), "rb"))) return label + ": " + std::strerror(errno);
  report.name = label;
  const std::optional<ReadFailure> failure = read_side_stream(stream, report, !from_stdin && zip_named(name));
  if (!from_stdin) std::fclose(stream);
  return failure ? failure_message(label, *failure) : std::string();
}

// Colour where asked, or on a terminal unless NO_COLOR is set; in a Windows console, only where
// asked, as its console may not take the terminal's sequences.
bool colour_wanted(Colour colour) {
  if (colour != Colour::automatic) return colour == Colour::always;
#ifdef _WIN32
  return false;
#else
  const char* no_colour = std::getenv("NO_COLOR");
  return (no_colour == nullptr || *no_colour == '\0') && host::is_terminal(host::StandardStream::output);
#endif
}

bool roots_of(Report& report, const std::optional<std::string>& given) {
  const std::optional<std::string> problem = find_roots(report, given);
  if (!problem) return true;
  complain(report.name + ":" + *problem);
  return false;
}

int compare(const Arguments& args) {
  Report a, b;
  // The two reports are read at once, or one after the other when no thread can be had; a
  // directory's files are read on workers of its own, with one progress line for both. On one
  // processor B is read beside A only once A's reads wait for the disk: from the cache, a second
  // thread would only take turns with the first.
  build_crc_tables();
  Progress progress;
  progress.on = args.format != Format::quiet && host::is_terminal(host::StandardStream::error);
  std::string problem_a, problem_b;
  const auto load_a = [&] { problem_a = load(args.reports[0], args.excludes, a, progress); };
  const auto load_b = [&] { problem_b = load(args.reports[1], args.excludes, b, progress); };
  // Two walks of the same files at once would each find the other's locks on them.
  if (trees_overlap(args.reports[0], args.reports[1])) {
    load_a();
    load_b();
  } else if (host::processors() == 1) {
    Beside beside{load_b};
    first_and_beside(
        [&] { problem_a = load(args.reports[0], args.excludes, a, progress, [&] { start_beside(beside); }); }, beside);
  } else {
    two_at_once(load_a, load_b);
  }
  progress_end(progress);
  for (const std::string& problem : {problem_a, problem_b})
    if (!problem.empty()) complain(problem);
  if (!problem_a.empty() || !problem_b.empty()) return TROUBLE;
  if (!roots_of(a, args.root_a) || !roots_of(b, args.root_b)) return TROUBLE;
  // Both sides alike: a tree's walk left out what it matched, in its host's case; what the reports
  // hold is matched in the case the two sides' paths pair in.
  const bool fold = keys_fold(a, b);
  exclude_entries(a, args.excludes, fold);
  exclude_entries(b, args.excludes, fold);

  CompareOptions options = args.options;
  options.directories = args.format == Format::text;
  const Comparison comparison = compare_reports(a, b, options);
  const int status = comparison_status(comparison, options);
  if (args.format == Format::quiet) return status;
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  const bool colour = args.format == Format::text && colour_wanted(args.colour);
  if (args.format == Format::text) std::printf("%s\n", verdict_line(comparison, options, colour).c_str());
  for (const Difference& d : comparison.differences) {
    const std::string line = args.format == Format::tsv ? tsv_line(d, a, b) : difference_line(d, a, b, options, colour);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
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
  // status 2, never with an abort.
  try {
    Arguments args;
    bool done = false;
    if (const auto problem = parse_arguments(argc, argv, args, done)) return usage_error(*problem);
    if (done) return std::fflush(stdout) == 0 ? 0 : TROUBLE;
    return compare(args);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& error) {
    complain(error.what());
  }
  return TROUBLE;
}
