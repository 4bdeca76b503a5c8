// Reads the reports that fensum, fensumd and fensum-tree print, on any host: line by line, LF or
// CR LF, any number of runs appended one after another. Anything else, a report cut off in the
// middle of a block, or a run that did not answer every pattern it echoed, is a failure at a
// line, never a guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/report.h"

struct ReadFailure {
  std::uint64_t line = 0;  // counted from 1
  std::string message;
};

enum class ReaderState : std::uint8_t {
  before_banner,  // only empty lines so far, or between runs
  banner,         // the banner line was seen: the echo or the usage text comes next
  usage_syntax,
  usage_wildcards,
  echo,
  echo_end,  // the empty line after the echoed command line
  items,     // at the boundary of two items of the run's body
  item,      // one line of an item seen, in pending: the next line says what it was
  stamp,     // a block's path and count seen: its stamp line comes next
  item_end,  // an item complete but for the empty line that ends it
  done,      // after a failure
};

// One reading of the echo as far as the answers so far go: where the next pattern begins,
// and what the patterns given to the answers that found files say of the run's root.
struct EchoReading {
  std::size_t at = 0;
  // The directories of the absolute patterns that found nothing, normalised.
  std::vector<std::string> absent;
  // The length of the directory part of the pattern given to the run's first answer that
  // found files; SIZE_MAX before that answer.
  std::size_t typed = SIZE_MAX;
  bool absolute = false;  // a found answer's pattern was absolute
};

// The longest line a report may hold; a longer one fails as soon as it is that long.
inline constexpr std::size_t LINE_LIMIT = std::size_t{64} << 20;

struct ReportReader {
  Report report;
  std::size_t line_limit = LINE_LIMIT;  // less under a smaller memory bound
  ReaderState state = ReaderState::before_banner;
  std::uint64_t line = 0;       // lines taken so far
  std::uint64_t item_line = 0;  // first line of the pending item
  std::uint64_t runs = 0;       // banners seen
  std::uint64_t run_items = 0;  // items of the current run
  bool run_fensumd = false;     // the current run is fensumd's
  std::size_t run_start = 0;    // entries of the runs before the current one
  std::string pending;          // the pending item's first line
  std::string carry;            // a line not yet ended by the chunks fed so far
  // The current run's echoed command line, each pattern followed by two blanks. As a
  // pattern may hold two blanks itself, the answers so far may leave several readings of it.
  std::string echo;
  std::vector<EchoReading> readings, next_readings;
  std::uint64_t answers = 0;  // answers of the current run so far
  // A bound was met: the run's later answers are not matched to its echo.
  bool unattributed = false;
  // The directory part of the first path of the run's first answer that found files.
  std::optional<std::string> first_directory;
  std::uint32_t blanks = 0;       // empty lines since the last item ended
  std::uint32_t item_blanks = 0;  // empty lines before the pending item: a new answer's first item
                                  // after the first has one more than the others
  // A run of fensum-tree: the prefixes of its DIRs (normalised, each ending in '/' or a drive's
  // colon) and the one whose items are being read (SIZE_MAX before the first).
  bool run_tree = false;
  std::vector<std::string> tree_roots;
  std::size_t tree_section = SIZE_MAX;
  bool run_needs_end = false;  // the run is to end with its end line
  bool run_ended = false;      // its end line was read
  Entry block;                 // the block being read
  std::optional<ReadFailure> failure;
};

// Takes one line, without its line end; a CR before it is dropped here.
void read_line(ReportReader& reader, std::string_view line);
// Takes the next bytes of the report, in pieces of any size.
void feed_report(ReportReader& reader, std::string_view bytes);
// Ends the report: true when everything fed was a complete report; reader.failure says why not.
bool finish_report(ReportReader& reader);

// The whole report in text.
std::optional<ReadFailure> read_report_text(std::string_view text, Report& report);
// A reading's limit on lines, and what is called after each piece of the stream is taken (to move
// the entries read so far elsewhere).
struct ReadHooks {
  std::size_t line_limit = LINE_LIMIT;
  std::function<void(Report&)> after_piece;
  std::string_view first{};    // bytes already taken from the stream, read before it
  std::function<bool()> stop;  // where given, the reading ends early once it says so
};
// The report read from a stream until its end, after the bytes first taken from it.
std::optional<ReadFailure> read_report_stream(std::FILE* stream, Report& report, const ReadHooks& hooks = {});
