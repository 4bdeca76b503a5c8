#include "compare/reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "text/report_words.h"
#include "text/shown.h"
#include "text/utf8.h"

namespace {

using namespace report_words;

// fensum-tree's lines for directories: those it left out, and those whose files were never read.
struct DirectoryLine {
  std::string_view words;
  Outcome outcome;
};
constexpr DirectoryLine DIRECTORY_LINES[] = {{LINK_NOT_FOLLOWED, Outcome::left_out},
                                             {LOOP_NOT_FOLLOWED, Outcome::left_out},
                                             {OTHER_FILE_SYSTEM, Outcome::left_out},
                                             {CANT_READ_DIRECTORY, Outcome::cant_read},
                                             {TOO_LONG_FOR_DOS, Outcome::cant_read}};
constexpr int TREE = 3, TREE_WITHOUT_END = 4;
constexpr int DOS_TREE = 5;  // FENSUMT.COM's: a tree's report with DOS's 8.3 names, and an end line

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 0 when line is no banner, else the version it names: 1 for fensumd's, 2 for fensum's, TREE for
// fensum-tree's and FENSUMT.EXE's, TREE_WITHOUT_END for that of an earlier fensum-tree, DOS_TREE for
// FENSUMT.COM's.
int banner_version(std::string_view line) {
  for (const auto& [version, number] :
       {std::pair{FENSUM_VERSION, 2}, std::pair{FENSUMD_VERSION, 1}, std::pair{TREE_VERSION, TREE},
        std::pair{TREE_VERSION_WITHOUT_END, TREE_WITHOUT_END}, std::pair{DOS_TREE_VERSION, DOS_TREE}}) {
    if (line.size() >= TITLE.size() + version.size() && line.ends_with(version) &&
        line.substr(line.size() - version.size() - TITLE.size(), TITLE.size()) == TITLE)
      return number;
  }
  return 0;
}

enum class Number { ok, malformed, too_large };

// A decimal count as the programs print it; a minus sign is how a 32-bit build printed a count of
// 2^31 or more, which is taken back to that count.
Number parse_count(std::string_view text, std::uint64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return Number::malformed;
  value = 0;
  for (char c : text) {
    if (!is_digit(c)) return Number::malformed;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return Number::too_large;
    value = value * 10 + digit;
  }
  if (negative) {
    if (value == 0 || value > 0x80000000u) return Number::malformed;
    value = 0x100000000u - value;
  }
  return Number::ok;
}

bool parse_hex(std::string_view text, std::uint32_t& value) {
  value = 0;
  for (char c : text) {
    if (is_digit(c))
      value = value << 4 | static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = value << 4 | static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return false;
  }
  return true;
}

// Two characters of a number that is at least two digits wide; first may be a blank where the
// programs blank a leading zero.
bool parse_two(std::string_view text, bool blank_first, std::uint8_t& value) {
  if (text.size() != 2 || !is_digit(text[1])) return false;
  if (!is_digit(text[0]) && !(blank_first && text[0] == ' ')) return false;
  value = static_cast<std::uint8_t>((text[0] == ' ' ? 0 : (text[0] - '0') * 10) + (text[1] - '0'));
  return true;
}

// The stamp that a stamp line shows with the hour on the 12-hour clock (1 to 12) and pm.
Stamp stamp_of_clock(unsigned year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                     std::uint8_t second, bool pm) {
  // 12 on the clock is hour 0 in the morning and hour 12 in the afternoon.
  const auto hour24 = static_cast<std::uint8_t>(hour % 12 + (pm ? 12 : 0));
  return Stamp{static_cast<std::uint16_t>(year), month, day, hour24, minute, second};
}

// "      SIZE MM-DD-YY HH:MM:SSa     16-bit CRC = XXXX   32-bit CRC = XXXXXXXX": the size
// right-aligned in 10 columns or wider, the year two digits or three, each blank where the
// programs put it.
const char* parse_stamp_line(std::string_view line, Entry& entry) {
  const char* const malformed = "malformed stamp line";
  const std::size_t size_end = line.find(' ', line.find_first_not_of(' '));
  if (size_end == std::string_view::npos) return malformed;
  const std::size_t size_start = line.find_first_not_of(' ');
  const std::size_t width = size_end - size_start;
  if (size_end != (width < 10 ? 10 : width)) return malformed;
  switch (parse_count(line.substr(size_start, width), entry.size)) {
    case Number::ok: break;
    case Number::malformed: return malformed;
    case Number::too_large: return "size too large";
  }
  std::string_view rest = line.substr(size_end + 1);
  const std::size_t year_end = rest.find(' ', 6);
  if (rest.size() < 6 || rest[2] != '-' || rest[5] != '-' || year_end == std::string_view::npos) return malformed;
  std::string_view year = rest.substr(6, year_end - 6);
  std::uint8_t month = 0, day = 0;
  if (year.size() < 2 || year.size() > 3 || !parse_two(rest.substr(0, 2), true, month) ||
      !parse_two(rest.substr(3, 2), false, day))
    return malformed;
  unsigned year_value = 0;
  for (char c : year) {
    if (!is_digit(c)) return malformed;
    year_value = year_value * 10 + static_cast<unsigned>(c - '0');
  }
  rest.remove_prefix(year_end + 1);
  std::uint8_t hour = 0, minute = 0, second = 0;
  if (rest.size() < 9 || rest[2] != ':' || rest[5] != ':' || (rest[8] != 'a' && rest[8] != 'p') ||
      !parse_two(rest.substr(0, 2), true, hour) || !parse_two(rest.substr(3, 2), false, minute) ||
      !parse_two(rest.substr(6, 2), false, second) || hour == 0 || hour > 12)
    return malformed;
  const bool pm = rest[8] == 'p';
  rest.remove_prefix(9);
  std::uint32_t crc16 = 0;
  if (!rest.starts_with(CRC16_LABEL)) return malformed;
  rest.remove_prefix(CRC16_LABEL.size());
  if (rest.size() < 4 || !parse_hex(rest.substr(0, 4), crc16)) return malformed;
  rest.remove_prefix(4);
  if (!rest.starts_with(CRC32_LABEL)) return malformed;
  rest.remove_prefix(CRC32_LABEL.size());
  if (rest.size() != 8 || !parse_hex(rest, entry.crc32)) return malformed;
  entry.crc16 = static_cast<std::uint16_t>(crc16);
  entry.stamp = stamp_of_clock(year_value, month, day, hour, minute, second, pm);
  return nullptr;
}

// A POSIX path with no empty, "." or ".." component, which normalising leaves as it is.
bool already_normal(std::string_view path) {
  if (path.empty()) return true;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0 && path[k] != '/') continue;
    const std::size_t from = path[k] == '/' ? k + 1 : k;  // where the component begins
    const std::string_view rest = path.substr(from);
    if ((path[k] == '/' && (rest.empty() || rest[0] == '/')) || rest == "." || rest.starts_with("./") || rest == ".." ||
        rest.starts_with("../"))
      return false;
  }
  return true;
}

void fail(ReportReader& reader, std::uint64_t line, std::string message) {
  reader.failure = ReadFailure{line, std::move(message)};
  reader.state = ReaderState::done;
}

// Why a line that has no LF yet, held and then more, cannot be one of a report: CRs alone end its
// lines, or it is too long, or (at the report's end) it was cut off.
void fail_unended(ReportReader& reader, std::string_view held, std::string_view more, bool at_end) {
  const std::uint64_t at = reader.line + 1;
  const std::size_t in_held = held.find('\r'), in_more = more.find('\r');
  const bool cr_inside = (in_held != std::string_view::npos && (in_held + 1 < held.size() || !more.empty())) ||
                         (in_more != std::string_view::npos && in_more + 1 < more.size());
  std::string().swap(reader.carry);
  if (cr_inside)
    return fail(reader, at, "lines end in CR alone, which neither fensum nor fensumd prints: not a report");
  if (at_end) return fail(reader, at, "report cut off in the middle of a line");
  const std::size_t limit = reader.line_limit;
  const std::string size =
      limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes";
  fail(reader, at, "line longer than " + size + ": not a report");
}

bool drive_syntax_of(std::string_view path) {
  const bool drive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || (!path.starts_with('/') && path.find('\\') != std::string_view::npos);
}

// The length of the directory part of a pattern or path: up to its last separator, or its
// drive "X:".
std::size_t directory_part(std::string_view path, bool drive_syntax) {
  const std::size_t slash = path.find_last_of(drive_syntax ? "/\\" : "/");
  if (slash != std::string_view::npos) return slash + 1;
  return drive_syntax && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool relative_pattern(std::string_view word, bool drive_syntax) {
  if (word.starts_with('/') || (drive_syntax && word.starts_with('\\'))) return false;
  return !(drive_syntax && word.size() >= 2 && word[1] == ':');
}

// How far the answers are matched to the echo: the readings kept at once, and the steps that
// fitting one answer's path to the patterns it may answer may take, by the bytes of its line.
constexpr std::size_t READINGS_LIMIT = 16;
constexpr std::size_t FIT_WORK_BASE = 4096, FIT_WORK_PER_BYTE = 64;

enum class Fit : std::uint8_t { no, yes, unknown };  // unknown: the steps allowed ran out

// fensum's matching of a name against the last component of a pattern: '*' any run of
// characters, '?' one character (a UTF-8 sequence, or a byte), letters without regard to ASCII
// case. Each step takes one from work.
Fit plain_name_match(std::string_view pattern, std::string_view name, std::size_t& work) {
  auto step = [&](std::size_t at) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(name, at, code);
    return length == 0 ? 1 : length;
  };
  std::size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (work == 0) return Fit::unknown;
    --work;
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      n += pattern[p] == '?' ? step(n) : 1;
      ++p;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = star_n += step(star_n);
    } else {
      return Fit::no;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() ? Fit::yes : Fit::no;
}

// A pattern that ends in ".*" also matches a name with no dot that the rest of it matches, so
// "*.*" matches every name. Names longer than any file system allows match nothing.
Fit name_matches(std::string_view pattern, std::string_view name, std::size_t& work) {
  if (pattern.size() > 4096 || name.size() > 4096) return Fit::no;
  const Fit plain = plain_name_match(pattern, name, work);
  if (plain != Fit::no || !pattern.ends_with(".*") || name.find('.') != std::string_view::npos) return plain;
  return plain_name_match(pattern.substr(0, pattern.size() - 2), name, work);
}

// The first path of an answer that found files, and its directory part.
struct FoundPath {
  std::string_view path;
  bool drive_syntax = false;
  std::size_t directory = 0;  // its length
};

// Whether the pattern, as echoed, is one that could have found the file at the path: its
// directory part ends the path's, and its last component matches the name (fensumd's 8.3 names
// never hold two blanks in a row, which is all this asks of them).
Fit pattern_fits(const ReportReader& reader, std::string_view word, const FoundPath& found, std::size_t& work) {
  if (work < word.size()) return Fit::unknown;
  work -= word.size();
  const std::size_t word_dir = directory_part(word, found.drive_syntax);
  if (!found.path.substr(0, found.directory).ends_with(word.substr(0, word_dir))) return Fit::no;
  const std::string_view pattern = word.substr(word_dir);
  if (reader.run_fensumd) return pattern.find("  ") == std::string_view::npos ? Fit::yes : Fit::no;
  return name_matches(pattern, found.path.substr(found.directory), work);
}

// Calls take(end) for each place where a pattern that begins at `at` may end for an answer
// whose first path is found's: after each two blanks from there, the first always, then as long as
// a pattern that long could fit the path at all (its directory part no longer than the
// path's; for fensum, no more characters but '*' than the path has, and the two of ".*"). Each
// byte looked at takes one from work. False when work ran out or take said to stop.
template <class Take>
bool each_end(const ReportReader& reader, std::size_t at, const FoundPath& found, std::size_t& work, Take take) {
  const std::string_view echo = reader.echo;
  std::size_t stars = 0, directory = 0;  // of echo from at up to k
  bool first = true;
  for (std::size_t k = at; k + 1 < echo.size(); ++k) {
    if (work == 0) return false;
    --work;
    if (echo[k] == ' ' && echo[k + 1] == ' ') {
      const bool could_fit =
          directory <= found.directory && (reader.run_fensumd || k - at - stars <= found.path.size() + 2);
      if (!first && !could_fit) return true;
      first = false;
      if (!take(k + 2)) return false;
    }
    if (echo[k] == '*') ++stars;
    if (echo[k] == '/' || (found.drive_syntax && echo[k] == '\\')) directory = k - at + 1;
  }
  return true;
}

// The reading after an answer that found files was given the pattern that ends at end.
EchoReading answered(EchoReading reading, const ReportReader& reader, const FoundPath& found, std::size_t end) {
  const std::string_view word = std::string_view(reader.echo).substr(reading.at, end - 2 - reading.at);
  reading.at = end;
  const std::size_t typed = directory_part(word, found.drive_syntax);
  if (!relative_pattern(word, found.drive_syntax) ||
      !found.path.substr(0, found.directory).ends_with(word.substr(0, typed)))
    reading.absolute = true;
  else if (reading.typed == SIZE_MAX)
    reading.typed = typed;
  return reading;
}

// Adds the reading that make() gives to the next ones, unless one is at its place already (the
// first is kept). False when that makes more readings than the limit.
template <class Make>
bool add_reading(ReportReader& reader, std::size_t at, Make make) {
  for (const EchoReading& reading : reader.next_readings)
    if (reading.at == at) return true;
  if (reader.next_readings.size() == READINGS_LIMIT) return false;
  reader.next_readings.push_back(make());
  return true;
}

// An answer that found files once the run's answers are no longer matched to its echo: its root
// is known only where an earlier pattern gave it.
void found_unattributed(ReportReader& reader) {
  EchoReading& kept = reader.readings.front();
  if (kept.typed == SIZE_MAX) kept.absolute = true;
}

// The first item of an answer that found files answers the next pattern, which may hold two
// blanks in a row: every reading goes on past each pattern that fits the path. Where none
// fits as this reader matches names (a host may match short names too), it may have been any of
// them. Where a bound is met, the first reading is kept, and the run's answers are matched no
// further: such a run is never called cut off.
void answer_found(ReportReader& reader, std::string_view path) {
  ++reader.answers;
  FoundPath found{path, drive_syntax_of(path), 0};
  found.directory = directory_part(path, found.drive_syntax);
  if (!reader.first_directory) reader.first_directory.emplace(path.substr(0, found.directory));
  if (reader.unattributed) return found_unattributed(reader);
  std::size_t work = FIT_WORK_BASE + FIT_WORK_PER_BYTE * path.size();
  reader.next_readings.clear();
  bool ended = false, bounded = false;  // ended: some pattern is left to answer
  for (const EchoReading& reading : reader.readings) {
    bounded = !each_end(reader, reading.at, found, work, [&](std::size_t end) {
      ended = true;
      const std::string_view word = std::string_view(reader.echo).substr(reading.at, end - 2 - reading.at);
      switch (pattern_fits(reader, word, found, work)) {
        case Fit::no: return true;
        case Fit::unknown: return false;
        case Fit::yes: break;
      }
      return add_reading(reader, end, [&] { return answered(reading, reader, found, end); });
    });
    if (bounded) break;
  }
  for (auto reading = reader.readings.begin();
       !bounded && ended && reader.next_readings.empty() && reading != reader.readings.end(); ++reading) {
    bounded = !each_end(reader, reading->at, found, work, [&](std::size_t end) {
      return add_reading(reader, end, [&] { return answered(*reading, reader, found, end); });
    });
  }
  if (bounded) {
    reader.unattributed = true;
    reader.readings.resize(1);
    return found_unattributed(reader);
  }
  if (!ended) return fail(reader, reader.item_line, "more patterns reported than the command line names");
  reader.readings.swap(reader.next_readings);
}

// A pattern that found nothing, where it names its directory from the root of a drive or the
// tree: a place of the run all the same.
void absent_directory(EchoReading& reading, std::string_view word) {
  const bool drive_syntax = drive_syntax_of(word);
  const bool rooted = word.starts_with('/') || (drive_syntax && word.starts_with('\\')) ||
                      (drive_syntax && word.size() >= 3 && word[1] == ':' && (word[2] == '\\' || word[2] == '/'));
  if (!rooted) return;
  bool ignored = false;
  std::string directory = normalised_path(word.substr(0, directory_part(word, drive_syntax)), ignored);
  if (!directory.empty() && directory.back() != '/' && directory.back() != ':') directory += '/';
  reading.absent.push_back(std::move(directory));
}

// "NAME Not found" answers a pattern that is NAME exactly.
void answer_not_found(ReportReader& reader, std::string_view name) {
  ++reader.answers;
  if (reader.unattributed) return;
  reader.next_readings.clear();
  const std::string_view echo = reader.echo;
  for (const EchoReading& reading : reader.readings) {
    const std::size_t end = reading.at + name.size() + 2;
    if (end <= echo.size() && echo.substr(reading.at, name.size()) == name && echo.substr(end - 2, 2) == "  ")
      add_reading(reader, end, [&] {
        EchoReading next = reading;
        next.at = end;
        absent_directory(next, name);
        return next;
      });
  }
  if (reader.next_readings.empty())
    return fail(reader, reader.item_line, "a \"Not found\" line for no pattern of its command line");
  reader.readings.swap(reader.next_readings);
}

// The run's root, from the reading that its answers were matched to: where every pattern
// that found files was relative, the first one's path less its directory part is the directory
// the run ran in.
void take_root(ReportReader& reader, const EchoReading& reading) {
  Run& run = reader.report.runs.back();
  if (reading.absolute) {
    run.absolute = true;
    run.places = reading.absent;
    return;
  }
  if (reading.typed == SIZE_MAX || !reader.first_directory) return;
  const std::string_view directory = *reader.first_directory;
  bool ignored = false;
  std::string own = normalised_path(directory.substr(0, directory.size() - reading.typed), ignored);
  if (own.empty()) {
    run.absolute = true;  // no directory was printed before the pattern's
    return;
  }
  run.directory = std::move(own);
}

// At the end of a run: false, after failing at line, when no reading of its echo has every
// pattern answered (the report was cut off there).
bool run_answered(ReportReader& reader, std::uint64_t line) {
  // fensum-tree prints nothing for a DIR without files: its items are found by take_tree_root. Its
  // run ends with its end line.
  if (reader.runs == 0) return true;
  if (reader.run_tree) {
    if (!reader.run_needs_end || reader.run_ended) return true;
    fail(reader, line,
         "report cut off: fensum-tree's run has no end line (\"" + std::string(TREE_END) + "N" +
             std::string(TREE_END_UNIT) + "\"), so some of its files may be missing");
    return false;
  }
  std::size_t furthest = 0;
  for (const EchoReading& reading : reader.readings) {
    if (reading.at == reader.echo.size()) {
      take_root(reader, reading);
      return true;
    }
    furthest = std::max(furthest, reading.at);
  }
  if (reader.unattributed) {
    take_root(reader, reader.readings.front());
    return true;
  }
  const std::size_t end = reader.echo.find("  ", furthest);
  fail(reader, line,
       "run cut off: " + reader.echo.substr(furthest, end - furthest) + " of its command line was never answered");
  return false;
}

bool below(std::string_view path, std::string_view root) { return path.size() > root.size() && path.starts_with(root); }

// The DIR of an entry of a fensum-tree run, whose items it is among: the DIR of the entry before, or
// one after it whose prefix the path begins with (or that it is: the DIR's own line), when the path
// is not below it or one more empty line than the entry's own before it begins another DIR's items.
bool take_tree_root(ReportReader& reader, Entry& entry, bool own_blank) {
  // The DIRs are as the echo shows them.
  const std::string real = reader.report.real_names ? shown(entry_path(reader.report, entry)) : std::string();
  const std::string_view path = reader.report.real_names ? std::string_view(real) : entry_path(reader.report, entry);
  const std::vector<std::string>& roots = reader.tree_roots;
  std::size_t& section = reader.tree_section;
  const auto in = [&](std::size_t k) {
    return below(path, roots[k]) ||
           (entry.outcome == Outcome::cant_read && path.size() + 1 == roots[k].size() && roots[k].starts_with(path));
  };
  const bool next_dir = reader.item_blanks > (own_blank ? 1u : 0u);
  if (section == SIZE_MAX || next_dir || !in(section)) {
    // The items of the first DIR have no empty line more.
    std::size_t k = section == SIZE_MAX ? (next_dir ? 1 : 0) : section + 1;
    while (k < roots.size() && !in(k)) ++k;
    if (k >= roots.size()) return false;
    section = k;
  }
  entry.part = static_cast<std::uint32_t>(section);
  if (path.size() < roots[section].size()) {
    reader.report.unread.push_back(std::to_string(entry.line) + ": fensum-tree could not read its DIR " +
                                   roots[section] + ": nothing of that tree was read");
  }
  return true;
}

void add_entry(ReportReader& reader, Entry entry, std::string_view path, bool own_blank = false) {
  // Entries are numbered in 32 bits, with one number kept for none.
  if (reader.report.taken + reader.report.entries.size() >= UINT32_MAX - 1)
    return fail(reader, entry.line, "too many files in one report");
  entry.path = reader.report.text.size();
  append_normalised_path(reader.report.text, path, entry.drive_syntax);
  entry.path_length = static_cast<std::uint32_t>(reader.report.text.size() - entry.path);
  if (reader.run_tree && !take_tree_root(reader, entry, own_blank)) {
    reader.report.text.resize(entry.path);
    return fail(reader, entry.line, "a path below none of the directories of fensum-tree's command line");
  }
  entry.run = static_cast<std::uint32_t>(reader.report.runs.size() - 1);
  if (!reader.run_tree) entry.part = static_cast<std::uint32_t>(reader.answers);
  if (entry.drive_syntax) reader.report.case_insensitive = true;
  reader.report.entries.push_back(entry);
  ++reader.run_items;
}

// The end line of a fensum-tree run: it counts the items before it.
bool take_tree_end(ReportReader& reader, std::string_view line) {
  if (!line.starts_with(TREE_END) || !line.ends_with(TREE_END_UNIT) ||
      line.size() <= TREE_END.size() + TREE_END_UNIT.size())
    return false;
  std::uint64_t items = 0;
  const std::string_view count = line.substr(TREE_END.size(), line.size() - TREE_END.size() - TREE_END_UNIT.size());
  if (count.starts_with('-') || parse_count(count, items) != Number::ok) return false;
  if (items != reader.run_items) {
    fail(reader, reader.item_line,
         "the end line counts " + std::to_string(items) + " items, the run holds " + std::to_string(reader.run_items) +
             ": lines of the report were lost or added");
    return true;
  }
  reader.run_ended = true;
  return true;
}

// The pending line as an item of one line: a file that could not be opened or read (whatever its
// path ends in), "Not found", fensum-tree's lines of directories and its end line, or the end of a
// run that could not allocate its buffer. False when it is none of these.
bool take_one_line_item(ReportReader& reader) {
  const std::string_view line = reader.pending;
  if (reader.run_ended) {
    fail(reader, reader.item_line, "an item after the end line of fensum-tree's run");
    return true;
  }
  if (reader.run_tree) {
    if (take_tree_end(reader, line)) return true;
    for (const DirectoryLine& directory : DIRECTORY_LINES)
      if (line.starts_with(directory.words) && line.size() > directory.words.size()) {
        Entry entry;
        entry.outcome = directory.outcome;
        entry.line = reader.item_line;
        entry.message = keep_text(reader.report, line);
        entry.message_length = static_cast<std::uint32_t>(line.size());
        add_entry(reader, entry, line.substr(directory.words.size()), true);
        return true;
      }
  }
  std::string_view rest = line;
  // fensumd puts the DOS error number in front.
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits != 0 && digits != std::string_view::npos && rest[digits] == ' ') rest.remove_prefix(digits + 1);
  Entry entry;
  if (rest.starts_with(CANT_OPEN))
    entry.outcome = Outcome::cant_open;
  else if (rest.starts_with(CANT_READ))
    entry.outcome = Outcome::cant_read;
  const std::string_view path = entry.outcome == Outcome::read ? std::string_view() : rest.substr(CANT_OPEN.size());
  if (path.empty()) {
    if (!line.ends_with(NOT_FOUND)) return false;
    ++reader.run_items;
    const std::string_view name = line.substr(0, line.size() - NOT_FOUND.size());
    if (!reader.run_tree) {
      answer_not_found(reader, name);
    } else {
      reader.report.unread.push_back(std::to_string(reader.item_line) + ": fensum-tree did not find its DIR " +
                                     std::string(name) + ": nothing of that tree was read");
    }
    return true;
  }
  // The first item of an answer after the first has an empty line more than the others.
  if (!reader.run_tree && (reader.answers == 0 || reader.item_blanks >= 2)) answer_found(reader, path);
  if (reader.state == ReaderState::done) return true;
  entry.line = reader.item_line;
  entry.message = keep_text(reader.report, line);
  entry.message_length = static_cast<std::uint32_t>(line.size());
  add_entry(reader, entry, path, true);
  return true;
}

// What a run that ended in "Memory allocation error" leaves unknown: every file it named, or those
// after the files it printed.
std::string memory_error_message(const ReportReader& reader) {
  const std::uint64_t files = reader.report.taken + reader.report.entries.size() - reader.run_start;
  if (files == 0) return "the run ended in \"Memory allocation error\" before it read any file";
  return "the run was cut short by \"Memory allocation error\" after " + std::to_string(files) +
         (files == 1 ? " file" : " files") + ": the rest of it was never read";
}

// The prefixes of the DIRs in a fensum-tree run's echo line: each ends in a separator (or the colon
// of a drive) and is followed by two blanks.
void take_tree_roots(ReportReader& reader, std::string_view line) {
  reader.tree_roots.clear();
  std::size_t start = 0;
  for (std::size_t k = 1; k + 2 <= line.size(); ++k) {
    const char end = line[k - 1];
    if ((end != '/' && end != '\\' && end != ':') || line.substr(k, 2) != "  ") continue;
    bool drive_syntax = false;
    std::string root = normalised_path(line.substr(start, k - start), drive_syntax);
    if (!root.empty() && root.back() != '/' && root.back() != ':') root += '/';
    reader.tree_roots.push_back(std::move(root));
    start = k + 2;
    k = start;
  }
}

// The block in reader.block, its path line path, once the empty line that ends it was read.
void end_block(ReportReader& reader, std::string_view path) {
  Entry& block = reader.block;
  if (block.bytes != block.size) {
    block.outcome = Outcome::short_read;
    const std::string note = short_read_note(block.bytes, block.size);
    block.message = keep_text(reader.report, note);
    block.message_length = static_cast<std::uint32_t>(note.size());
  }
  reader.state = ReaderState::items;
  if (reader.run_ended) return fail(reader, block.line, "an item after the end line of fensum-tree's run");
  // The first block of an answer after the first follows an empty line of its own.
  if (!reader.run_tree && (reader.answers == 0 || reader.item_blanks >= 1)) answer_found(reader, path);
  if (reader.state == ReaderState::done) return;
  add_entry(reader, block, path);
}

void start_run(ReportReader& reader, int version) {
  if (version == 1 || version == DOS_TREE) reader.report.fensumd = reader.report.case_insensitive = true;
  reader.run_fensumd = version == 1;
  reader.run_tree = version == TREE || version == TREE_WITHOUT_END || version == DOS_TREE;
  (reader.run_tree ? reader.report.tree : reader.report.checker) = true;
  reader.run_needs_end = version == TREE || version == DOS_TREE;
  reader.run_ended = false;
  if (version == TREE_WITHOUT_END) reader.report.without_end = true;
  reader.tree_roots.clear();
  reader.tree_section = SIZE_MAX;
  reader.report.runs.emplace_back();
  reader.report.runs.back().tree = reader.run_tree;
  reader.echo.clear();
  reader.readings.assign(1, EchoReading{});
  reader.answers = 0;
  reader.unattributed = false;
  reader.first_directory.reset();
  reader.blanks = 0;
  reader.run_items = 0;
  reader.run_start = reader.report.taken + reader.report.entries.size();
  ++reader.runs;
  reader.state = ReaderState::banner;
}

}  // namespace

void show_names(Report& report) {
  std::string text;
  text.reserve(report.text.size());
  for (Entry& entry : report.entries) {
    const std::string path = shown(entry_path(report, entry));
    const std::string_view message = entry_message(report, entry);
    entry.message = text.size();
    text.append(message);
    entry.path = text.size();
    entry.path_length = static_cast<std::uint32_t>(path.size());
    text.append(path);
  }
  report.text = std::move(text);
  report.real_names = false;
}

std::string short_read_note(std::uint64_t bytes, std::uint64_t size) {
  return std::to_string(bytes) + " Bytes Processed of a size of " + std::to_string(size);
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold(c);
  return out;
}

void append_normalised_path(std::string& out, std::string_view path, bool& drive_syntax) {
  const bool drive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  drive_syntax = drive || (!path.starts_with('/') && path.find('\\') != std::string_view::npos);
  if (!drive_syntax && already_normal(path)) {
    out.append(path);
    return;
  }
  auto separator = [&](char c) { return c == '/' || (drive_syntax && c == '\\'); };
  if (drive) {
    out += static_cast<char>(path[0] & ~0x20);
    out += ':';
    path.remove_prefix(2);
  }
  if (!path.empty() && separator(path[0])) {
    out += '/';
    // "\\server\share": a second separator names a network share.
    if (drive_syntax && !drive && path.size() > 1 && separator(path[1])) out += '/';
  }
  const std::size_t anchor = out.size();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !separator(path[end])) ++end;
    std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // In drive syntax a name that ends in a dot is the name without it ("README." is README, as
    // DOSBox's FAT drive shows an 8.3 name with no extension).
    if (drive_syntax && component != ".." && component.find_first_not_of('.') != std::string_view::npos)
      while (component.ends_with('.')) component.remove_suffix(1);
    if (component == "..") {
      // The last component begins after the last '/' past the anchor: a search that went on into
      // the text before (other entries' paths) would make each ".." as long as the report.
      const std::size_t last = std::string_view(out).substr(anchor).rfind('/');
      const std::size_t begin = last == std::string_view::npos ? anchor : anchor + last + 1;
      if (out.size() > anchor && std::string_view(out).substr(begin) != "..") {
        out.resize(begin > anchor ? begin - 1 : anchor);
        continue;
      }
    }
    if (out.size() > anchor) out += '/';
    out += component;
  }
}

std::string normalised_path(std::string_view path, bool& drive_syntax) {
  std::string out;
  append_normalised_path(out, path, drive_syntax);
  return out;
}

void read_line(ReportReader& reader, std::string_view line) {
  if (reader.state == ReaderState::done) return;
  ++reader.line;
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::uint64_t at = reader.line;
  if (line.size() > reader.line_limit) {
    --reader.line;
    return fail_unended(reader, line, {}, false);
  }
  switch (reader.state) {
    case ReaderState::before_banner:
      if (line.empty()) return;
      if (const int version = banner_version(line)) {
        if (!run_answered(reader, at)) return;
        return start_run(reader, version);
      }
      return fail(reader, at, "not a report: no banner of fensum or fensumd before this line");
    case ReaderState::banner:
      if (line == ECHO_HEADING) {
        reader.state = ReaderState::echo;
      } else if (line == USAGE) {
        reader.state = ReaderState::usage_syntax;
      } else {
        fail(reader, at, "expected \"Command line entered:\" or the usage text after the banner");
      }
      return;
    case ReaderState::usage_syntax:
      if (line.starts_with(USAGE_SYNTAX) && line.ends_with(USAGE_SYNTAX_END)) {
        reader.state = ReaderState::usage_wildcards;
        return;
      }
      return fail(reader, at, "expected the syntax line of the usage text");
    case ReaderState::usage_wildcards:
      if (line == USAGE_WILDCARDS) {
        reader.state = ReaderState::before_banner;
        return;
      }
      return fail(reader, at, "expected the last line of the usage text");
    case ReaderState::echo:
      reader.echo.assign(line);
      if (reader.run_tree) {
        take_tree_roots(reader, line);
        reader.report.runs.back().places = reader.tree_roots;
      }
      reader.state = ReaderState::echo_end;
      return;
    case ReaderState::echo_end:
      if (!line.empty()) return fail(reader, at, "expected an empty line after the command line");
      reader.state = ReaderState::items;
      return;
    case ReaderState::items:
      if (line.empty()) {
        ++reader.blanks;
        return;
      }
      // The run ends here without an empty line: the programs stop when memory runs out, before
      // the first file (no read buffer) or after some (a listing).
      if (line == MEMORY_ERROR) return fail(reader, at, memory_error_message(reader));
      reader.pending.assign(line);
      reader.item_line = at;
      reader.item_blanks = reader.blanks;
      reader.blanks = 0;
      reader.state = ReaderState::item;
      return;
    case ReaderState::item: {
      if (line.ends_with(BYTES_PROCESSED)) {
        reader.block = Entry{};
        reader.block.line = reader.item_line;
        switch (parse_count(line.substr(0, line.size() - BYTES_PROCESSED.size()), reader.block.bytes)) {
          case Number::ok: reader.state = ReaderState::stamp; return;
          case Number::too_large: return fail(reader, at, "count of bytes processed too large");
          case Number::malformed: break;
        }
      }
      if (const int version = banner_version(reader.pending); version && (line == ECHO_HEADING || line == USAGE)) {
        // A tree without files has none.
        if (reader.run_items == 0 && !reader.run_tree)
          return fail(reader, reader.item_line, "run cut off before its first file");
        if (!run_answered(reader, reader.item_line)) return;
        start_run(reader, version);
        --reader.line;  // the line is taken again, as the new run's
        return read_line(reader, line);
      }
      if (!take_one_line_item(reader))
        return fail(reader, reader.item_line, "not a line of a report of fensum or fensumd");
      if (reader.state == ReaderState::done) return;
      if (!line.empty()) return fail(reader, at, "expected an empty line after the line before");
      reader.state = ReaderState::items;
      return;
    }
    case ReaderState::stamp:
      if (const char* problem = parse_stamp_line(line, reader.block)) return fail(reader, at, problem);
      reader.state = ReaderState::item_end;
      return;
    case ReaderState::item_end: {
      if (!line.empty()) return fail(reader, at, "expected the empty line that ends a block");
      const std::string path = std::move(reader.pending);
      return end_block(reader, path);
    }
    case ReaderState::done: return;
  }
}

void feed_report(ReportReader& reader, std::string_view bytes) {
  while (!bytes.empty() && reader.state != ReaderState::done) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      if (reader.carry.size() + bytes.size() > reader.line_limit)
        return fail_unended(reader, reader.carry, bytes, false);
      reader.carry.append(bytes);
      return;
    }
    if (reader.carry.empty()) {
      read_line(reader, bytes.substr(0, end));
    } else {
      reader.carry.append(bytes.substr(0, end));
      read_line(reader, reader.carry);
      reader.carry.clear();
    }
    bytes.remove_prefix(end + 1);
  }
}

bool finish_report(ReportReader& reader) {
  if (reader.state == ReaderState::done) return false;
  const std::uint64_t next = reader.line + 1;
  if (!reader.carry.empty()) {
    fail_unended(reader, reader.carry, {}, true);
    return false;
  }
  switch (reader.state) {
    case ReaderState::before_banner:
      if (reader.runs > 0) return run_answered(reader, next);
      fail(reader, next, "not a report: no banner of fensum or fensumd");
      return false;
    case ReaderState::items:
      if (reader.run_items > 0 || reader.run_tree) return run_answered(reader, next);
      fail(reader, next, "report cut off before the first file of its run");
      return false;
    default: fail(reader, next, "report cut off in the middle of a block"); return false;
  }
}

std::optional<ReadFailure> read_report_text(std::string_view text, Report& report) {
  ReportReader reader;
  reader.report.name = std::move(report.name);
  feed_report(reader, text);
  finish_report(reader);
  report = std::move(reader.report);
  return reader.failure;
}

std::optional<ReadFailure> read_report_stream(std::FILE* stream, Report& report, const ReadHooks& hooks) {
  ReportReader reader;
  reader.report.name = std::move(report.name);
  reader.line_limit = hooks.line_limit;
  feed_report(reader, hooks.first);
  std::array<char, 1 << 16> buffer;
  std::size_t count = 0;
  while (reader.state != ReaderState::done && !(hooks.stop && hooks.stop()) &&
         (count = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0) {
    feed_report(reader, std::string_view(buffer.data(), count));
    if (hooks.after_piece) hooks.after_piece(reader.report);
  }
  if (reader.state != ReaderState::done && std::ferror(stream)) {
    reader.failure = ReadFailure{0, std::strerror(errno)};
  } else {
    finish_report(reader);
  }
  report = std::move(reader.report);
  return reader.failure;
}
