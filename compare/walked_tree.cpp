#include "compare/walked_tree.h"

#include <cstdint>
#include <string>
#include <utility>

#include "text/report_words.h"
#include "text/shown.h"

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

// Adds entry under path (a record's path, normalised here), in the DIR's tree: below its prefix,
// or the DIR itself where it could not be read.
WalkVerdict add_entry(WalkedTree& tree, Entry entry, std::string_view path) {
  Report& report = *tree.report;
  // Entries are numbered in 32 bits, with one number kept for none.
  if (report.entries.size() >= UINT32_MAX - 1) return fail(tree, entry.line, "too many files in one report");
  entry.path = report.text.size();
  append_normalised_path(report.text, path, entry.drive_syntax);
  entry.path_length = static_cast<std::uint32_t>(report.text.size() - entry.path);
  // The DIR's prefix is as the echo line shows it.
  const std::string shown_path = shown(entry_path(report, entry));
  const std::string_view root = tree.root;
  const bool below = shown_path.size() > root.size() && shown_path.starts_with(root);
  const bool dir_itself =
      entry.outcome == Outcome::cant_read && shown_path.size() + 1 == root.size() && root.starts_with(shown_path);
  if (!below && !dir_itself) {
    report.text.resize(entry.path);
    return fail(tree, entry.line, "a path below none of the directories of fensum-tree's command line");
  }
  if (dir_itself)
    report.unread.push_back(" could not read the directory " + tree.root + ": nothing of that tree was read");
  if (entry.drive_syntax) report.case_insensitive = true;
  report.entries.push_back(entry);
  return WalkVerdict::go_on;
}

// An entry for a record's line, which the entry keeps as its message; the line shows the path.
WalkVerdict add_line_entry(WalkedTree& tree, Outcome outcome, std::string_view words, const WalkRecord& record,
                           std::uint64_t line) {
  Entry entry;
  entry.outcome = outcome;
  entry.line = line;
  const std::string path = shown(record.path);
  std::string message(words);
  message += path;
  entry.message = keep_text(*tree.report, message);
  entry.message_length = static_cast<std::uint32_t>(message.size());
  return add_entry(tree, entry, path);
}

}  // namespace

WalkedTree start_walked_tree(Report& report, std::string_view shown_prefix) {
  report.tree = true;
  report.real_names = true;
  report.runs.emplace_back();
  report.runs.back().tree = true;
  bool drive_syntax = false;
  std::string root = normalised_path(shown_prefix, drive_syntax);
  if (!root.empty() && root.back() != '/' && root.back() != ':') root += '/';
  report.runs.back().places.push_back(root);
  return WalkedTree{&report, std::move(root), HEAD_LINES, std::nullopt};
}

WalkVerdict take_record(WalkedTree& tree, const WalkRecord& record) {
  if (tree.failure) return WalkVerdict::stop;
  if (record.next_dir && record.kind != RecordKind::not_found) ++tree.lines;
  // A block's four lines (the path, the bytes processed, the stamp line, an empty line); a line with
  // an empty line before and after it; a DIR not found, then an empty line.
  const bool first_line_its_own = record.kind == RecordKind::file || record.kind == RecordKind::not_found;
  const std::uint64_t at = tree.lines + (first_line_its_own ? 1 : 2);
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
    case RecordKind::link_not_followed: return add_line_entry(tree, Outcome::left_out, LINK_NOT_FOLLOWED, record, at);
    case RecordKind::loop_not_followed: return add_line_entry(tree, Outcome::left_out, LOOP_NOT_FOLLOWED, record, at);
    case RecordKind::other_file_system: return add_line_entry(tree, Outcome::left_out, OTHER_FILE_SYSTEM, record, at);
    case RecordKind::not_found:
      tree.report->unread.push_back(std::to_string(at) + ": fensum-tree did not find its DIR " + shown(record.path) +
                                    ": nothing of that tree was read");
      break;
  }
  return WalkVerdict::go_on;
}
