#include "compare/walked_tree.h"

#include <cstdint>
#include <string>
#include <utility>

#include "text/report_words.h"

namespace {

using namespace report_words;

// The lines of fensum-tree's report head: an empty line, the banner, the heading, the echo line and
// an empty line.
constexpr std::uint64_t HEAD_LINES = 5;

// The stamp that the stamp line shows: an hour beyond the clock's 23 as 12 hours less, as its
// 12-hour figure and "p" show it.
Stamp stamp_of(const StampFields& status) {
  const auto field = [](int value) { return static_cast<std::uint8_t>(value); };
  const int hours = status.time >> 11;
  return Stamp{static_cast<std::uint16_t>((status.date >> 9) + 80),
               field((status.date >> 5) & 0x0F),
               field(status.date & 0x1F),
               field(hours < 24 ? hours : hours - 12),
               field((status.time >> 5) & 0x3F),
               field((status.time & 0x1F) * 2)};
}

WalkVerdict fail(WalkedTree& tree, std::uint64_t line, std::string message) {
  tree.failure = ReadFailure{line, std::move(message)};
  return WalkVerdict::stop;
}

// Adds entry under the record's path, shown, below the DIR's prefix.
WalkVerdict add_entry(WalkedTree& tree, Entry entry, std::string_view path) {
  Report& report = *tree.report;
  // Entries are numbered in 32 bits, with one number kept for none.
  if (report.entries.size() >= UINT32_MAX - 1) return fail(tree, entry.line, "too many files in one report");
  entry.path = report.text.size();
  append_normalised_path(report.text, path, entry.drive_syntax);
  entry.path_length = static_cast<std::uint32_t>(report.text.size() - entry.path);
  if (entry.path_length <= tree.root.size() || !entry_path(report, entry).starts_with(tree.root)) {
    report.text.resize(entry.path);
    return fail(tree, entry.line, "a path below none of the directories of fensum-tree's command line");
  }
  entry.root = static_cast<std::uint32_t>(tree.root.size());
  if (entry.drive_syntax) report.case_insensitive = true;
  report.entries.push_back(entry);
  return WalkVerdict::go_on;
}

// An entry for a record's line, which the entry keeps as its message.
WalkVerdict add_line_entry(WalkedTree& tree, Outcome outcome, std::string_view words, const WalkRecord& record,
                           std::uint64_t line) {
  Entry entry;
  entry.outcome = outcome;
  entry.line = line;
  std::string message(words);
  message += record.path;
  entry.message = keep_text(*tree.report, message);
  entry.message_length = static_cast<std::uint32_t>(message.size());
  return add_entry(tree, entry, record.path);
}

}  // namespace

WalkedTree start_walked_tree(Report& report, std::string_view shown_prefix) {
  report.tree = true;
  report.runs.emplace_back();
  report.runs.back().tree = true;
  bool drive_syntax = false;
  std::string root = normalised_path(shown_prefix, drive_syntax);
  if (!root.empty() && root.back() != '/' && root.back() != ':') root += '/';
  return WalkedTree{&report, std::move(root), HEAD_LINES, std::nullopt};
}

WalkVerdict take_record(WalkedTree& tree, const WalkRecord& record) {
  if (tree.failure) return WalkVerdict::stop;
  if (record.next_dir && record.kind != RecordKind::not_found) ++tree.lines;
  // A block's four lines (the path, the bytes processed, the stamp line, an empty line); a line with
  // an empty line before and after it; a DIR not found, then an empty line.
  const std::uint64_t at = tree.lines + (record.kind == RecordKind::file ? 1 : 2);
  tree.lines += record.kind == RecordKind::file ? 4 : record.kind == RecordKind::not_found ? 2 : 3;
  switch (record.kind) {
    case RecordKind::file: {
      Entry entry;
      entry.line = at;
      entry.bytes = record.fields.byte_count;
      entry.size = record.fields.status.size;
      entry.crc16 = record.fields.crcs.crc16;
      entry.crc32 = record.fields.crcs.crc32;
      entry.stamp = stamp_of(record.fields.status);
      if (entry.bytes != entry.size) {
        entry.outcome = Outcome::short_read;
        const std::string note = short_read_note(entry.bytes, entry.size);
        entry.message = keep_text(*tree.report, note);
        entry.message_length = static_cast<std::uint32_t>(note.size());
      }
      return add_entry(tree, entry, record.path);
    }
    case RecordKind::cant_open: return add_line_entry(tree, Outcome::cant_open, CANT_OPEN, record, at);
    case RecordKind::cant_read: return add_line_entry(tree, Outcome::cant_read, CANT_READ, record, at);
    case RecordKind::cant_read_directory:
      return add_line_entry(tree, Outcome::cant_read, CANT_READ_DIRECTORY, record, at);
    case RecordKind::link_not_followed:
    case RecordKind::loop_not_followed:
    case RecordKind::other_file_system:
    case RecordKind::not_found: break;
  }
  return WalkVerdict::go_on;
}
