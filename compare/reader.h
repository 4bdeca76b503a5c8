// Reads the reports that fensum, fensumd and fensum-tree print, on any host: line by line, LF or
// CR LF, any number of runs appended one after another. Anything else, or a report cut off in the middle of
// a block, is a failure at a line, never a guess.
#pragma once

#include <cstdint>
#include <cstdio>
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

struct ReportReader {
  Report report;
  ReaderState state = ReaderState::before_banner;
  std::uint64_t line = 0;       // lines taken so far
  std::uint64_t item_line = 0;  // first line of the pending item
  std::uint64_t runs = 0;       // banners seen
  std::uint64_t run_items = 0;  // items of the current run
  std::size_t run_start = 0;    // entries of the runs before the current one
  std::string pending;          // the pending item's first line
  std::string carry;            // a line not yet ended by the chunks fed so far
  Entry block;                  // the block being read
  // A run of fensum-tree: the prefixes of its DIRs (normalised, each ending in '/' or a drive's
  // colon), the one whose items are being read (SIZE_MAX before the first), and the empty lines
  // before the pending item, of which one more than its own begins the items of another DIR.
  bool tree_run = false;
  std::vector<std::string> tree_roots;
  std::size_t tree_section = SIZE_MAX;
  std::uint32_t blanks = 0, item_blanks = 0;
  std::optional<ReadFailure> failure;
};

// Takes one line, without its line end; a CR before it is dropped here.
void read_line(ReportReader& reader, std::string_view line);
// Takes the next bytes of the report, in pieces of any size.
void feed_report(ReportReader& reader, std::string_view bytes);
// Ends the report: true when everything fed was a complete report; reader.failure says why not.
bool finish_report(ReportReader& reader);

// The whole report in text, or read from a stream until its end.
std::optional<ReadFailure> read_report_text(std::string_view text, Report& report);
std::optional<ReadFailure> read_report_stream(std::FILE* stream, Report& report);
