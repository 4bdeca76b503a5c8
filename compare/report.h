// A report as fensum-compare holds it: one entry per file that a run named, with what the report
// said about it. Paths are kept normalised, in one text per report, with '/' between components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The last-write stamp as the stamp line shows it: years since 1900, the hour on a 24-hour clock.
struct Stamp {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

enum class Outcome : std::uint8_t {
  read,        // a report block whose bytes processed match its size
  cant_open,   // "Can't open the file... PATH", with or without fensumd's number
  cant_read,   // "Can't read the file... PATH", likewise
  short_read,  // a block whose bytes processed differ from its size: the file changed while read
  left_out,    // fensum-tree's line for a directory it did not enter: a link, a loop, another file system
  outside,     // an archive's member whose path would leave its root: shown, and paired with nothing
};

// What a report's entries hold. A checker's report holds every field; an SFV file a CRC-32 alone;
// a zip archive no 16-bit CRC. Two reports are compared by the fields that both hold.
enum Field : std::uint8_t {
  field_size = 1,
  field_crc16 = 2,
  field_crc32 = 4,
  field_stamp = 8,
  all_fields = field_size | field_crc16 | field_crc32 | field_stamp,
};

struct Entry {
  std::size_t path = 0;     // offset of the normalised path in Report::text
  std::size_t message = 0;  // for an unreadable file, the line the report gave, in Report::text
  std::uint32_t path_length = 0, message_length = 0;
  std::uint64_t line = 0;  // where the entry begins in the report
  std::uint32_t run = 0;   // the run of the report that printed it
  // The answer of a checker's run, or the DIR of fensum-tree's, that printed it: one run shows a
  // file twice only through two of them.
  std::uint32_t part = 0;
  std::uint32_t root = 0;  // the length of the root that the path pairs below, as find_roots sets it
  std::uint64_t size = 0;
  std::uint64_t bytes = 0;  // bytes processed
  std::uint32_t crc32 = 0;
  std::uint16_t crc16 = 0;
  Stamp stamp;
  Outcome outcome = Outcome::read;
  bool drive_syntax = false;  // the path was printed with a drive or backslashes
};

// One run in a report, and the place in the tree it reported. A checker's run whose patterns
// that found files were all relative reported the current directory it ran in: that directory is
// the path less its pattern's directory part. Another checker's run reported the directories
// of its patterns; a fensum-tree run, each of its DIRs.
struct Run {
  std::optional<std::string> directory;  // normalised, as its paths spell it
  bool absolute = false;                 // a pattern was absolute, or gave no directory
  bool tree = false;                     // fensum-tree's
  // Normalised, each ending in '/' (or a drive's colon): a fensum-tree run's DIRs; an absolute run's
  // patterns' directories that found nothing (those that found files are their paths').
  std::vector<std::string> places;
};

struct Report {
  std::string name;  // as the command line gave it, for messages
  std::string text;  // every entry's path and message
  std::vector<Entry> entries;
  // Entries that the reader's owner took out of entries as they came, keeping their order, and
  // text with them: the next entry is the report's (taken + entries.size())th.
  std::uint64_t taken = 0;
  std::vector<Run> runs;
  bool fensumd = false;           // some run in it was fensumd's
  bool case_insensitive = false;  // fensumd's, or paths with drive syntax
  bool tree = false;              // some run in it was fensum-tree's: directories as spelt
  bool checker = false;           // some run in it was fensum's or fensumd's: directories upper-cased
  // A fensum-tree run that did not read a DIR of its own (not found, not opened, not listed): the
  // report is no account of that tree. Each says where and why.
  std::vector<std::string> unread;
  bool without_end = false;  // a fensum-tree run from before runs ended with a line of their own
  // A directory walked here: its files' paths are the names as they are, not as a report shows them.
  bool real_names = false;
  std::uint8_t fields = all_fields;  // the Fields its entries hold
  const char* kind = "a report";     // what it is, for the summary: "a report", "an SFV file", ...
  std::uint64_t excluded = 0;        // files and directories that excludes left out of it
  // Some stamps are an archive's DOS stamps, which its archiver may have rounded up to the next 2
  // seconds where the programs round a file's down.
  bool rounded_stamps = false;
};

inline std::string_view entry_path(const Report& report, const Entry& entry) {
  return std::string_view(report.text).substr(entry.path, entry.path_length);
}
inline std::string_view entry_message(const Report& report, const Entry& entry) {
  return std::string_view(report.text).substr(entry.message, entry.message_length);
}

// The paths of a report of real names as a report shows them, for pairing with one that shows its
// names so (a control character as '?'). Before find_roots.
void show_names(Report& report);

// Appends text to the report's text: where it begins there.
inline std::size_t keep_text(Report& report, std::string_view text) {
  const std::size_t offset = report.text.size();
  report.text.append(text);
  return offset;
}

// The message of a block whose bytes processed differ from its size.
std::string short_read_note(std::uint64_t bytes, std::uint64_t size);

// ASCII case folding, the only folding that pairing and roots use.
inline char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string folded(std::string_view text);

// The path with '/' between its components, '.' and empty components left out and "name/.."
// taken away. A path that begins with a drive letter and a colon, or that holds a backslash
// without beginning with '/', is in drive syntax: '\' separates as '/' does, and the drive letter
// is upper-cased. What precedes the first component stays as an anchor: "/", "X:/", "X:", "//".
std::string normalised_path(std::string_view path, bool& drive_syntax);
void append_normalised_path(std::string& out, std::string_view path, bool& drive_syntax);
