/*
 * Turns the walk's records into report text: head and end are returned as new strings, while each
 * record is appended to the caller's, so one string can gather many.
 */
#include "walk/report_text.h"

#include "text/names.h"
#include "text/report_words.h"
#include "text/shown.h"

namespace {

using namespace report_words;

// The words before the path of a record's line.
std::string_view line_words(RecordKind kind) {
  switch (kind) {
    case RecordKind::file:
    // Neither has words before its path; print_record puts those of not_found after it.
    case RecordKind::not_found: break;
    case RecordKind::cant_open: return CANT_OPEN;
    case RecordKind::cant_read: return CANT_READ;
    case RecordKind::cant_read_directory: return CANT_READ_DIRECTORY;
    case RecordKind::link_not_followed: return LINK_NOT_FOLLOWED;
    case RecordKind::loop_not_followed: return LOOP_NOT_FOLLOWED;
    case RecordKind::other_file_system: return OTHER_FILE_SYSTEM;
  }
  return {};
}

}  // namespace

std::string tree_report_head(std::string_view program_name, std::span<const std::string> dirs) {
  std::string name(program_name);
  ascii_upper_in_place(name);
  std::string head(1, '\n');
  head += shown(name);
  head += TITLE;
  head += TREE_VERSION;
  head += "\nCommand line entered:\n";
  // The prefix walk_trees puts before the paths it walks; a DIR not found is later shown as typed
  // instead.
  for (const std::string& dir : dirs) head += shown(tree_prefix(dir)) + "  ";
  head += "\n\n";
  return head;
}

std::string tree_report_end(std::uint64_t items) {
  return "\n" + std::string(TREE_END) + std::to_string(items) + std::string(TREE_END_UNIT) + "\n\n";
}

void print_record(const WalkRecord& record, std::string& text) {
  if (record.next_dir && record.kind != RecordKind::not_found) text += '\n';
  switch (record.kind) {
    // Returns at once, so the newlines after the switch never follow a file's block.
    case RecordKind::file: return print_shown_block(shown(record.path), record.fields, text);
    case RecordKind::not_found:
      text += shown(record.path);
      text += NOT_FOUND;
      break;
    default:
      // With next_dir set, two newlines come before the words: the one above and this.
      text += '\n';
      text += line_words(record.kind);
      text += shown(record.path);
      break;
  }
  text += "\n\n";
}
