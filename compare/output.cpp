/*
 * Turns the result of a comparison into text: coloured lines for people, tab-separated lines for
 * scripts, a verdict, counts and closing notes. A Difference holds entry indexes rather than text,
 * so both line builders need the same two reports, in the same A and B order, that the comparison
 * was made from. Paths and messages are taken from those reports and go through shown before they
 * reach a line. The functions keep no state between calls and return strings, leaving the printing
 * to the caller.
 */
#include "compare/output.h"

#include <cstdio>

#include "text/shown.h"

namespace {

// A path below its side's root, with the separator its report used, shown as fensum and fensumd show
// names, so that no report can forge or reorder lines of the output.
std::string path_below_root(const Report& report, std::uint32_t index) {
  const Entry& entry = report.entries[index];
  // entry.root counts the characters of the path above the root. find_roots caps it at the path's
  // length, so a DIR's own line gives an empty string here rather than an exception from substr.
  std::string out(entry_path(report, entry).substr(entry.root));
  // The swap is one character for one, so lengths measured on the path with '/' still cut it at
  // the right place.
  if (entry.drive_syntax)
    for (char& c : out)
      if (c == '/') c = '\\';
  return out;
}

// A DIR's own line is at its root: ".".
std::string shown_path(const Report& report, std::uint32_t index) {
  const std::string path = path_below_root(report, index);
  return path.empty() ? std::string(".") : shown(path);
}

std::string shown_message(const Report& report, std::uint32_t index) {
  return shown(entry_message(report, report.entries[index]));
}

// Pads with zeros to at least the given digits: 0x1A2 with 4 gives "01A2". The buffer has room for
// the 8 digits of a 32-bit value and the terminating zero.
std::string hex(std::uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Adds nothing where both values read alike. The separator depends on how the line ends: straight
// after the heading's colon comes a space, after an earlier change a comma. The line must
// therefore not be empty, and the heading must end in ':'.
void add_change(std::string& line, const char* what, const std::string& from, const std::string& to) {
  if (from == to) return;
  line += line.back() == ':' ? " " : ", ";
  line.append(what).append(" ").append(from).append(" -> ").append(to);
}

// Two stamps that differ, A's moved to B's clock where an offset is in force, so that the two sides
// never read alike.
std::string stamp_change(const Stamp& a, const Stamp& b, const CompareOptions& options) {
  // A stamp that names no valid time, or that would leave the range of years, cannot be moved and
  // is shown as it stands. With an offset of 1, 1992-07-25 23:30:00 is shown as 1992-07-26
  // 00:30:00.
  const std::optional<Stamp> moved = shifted_stamp(a, options.stamp_offset_hours);
  return stamp_text(moved ? *moved : a) + " -> " + stamp_text(b);
}

bool is_directory(Verdict v) {
  return v == Verdict::directory_only_a || v == Verdict::directory_only_b || v == Verdict::directory_renamed;
}

// A directory's path below its side's root, with its separator, shown as paths are.
std::string directory_path(const Report& report, std::uint32_t index, std::uint32_t length) {
  // The cut is made before shown is applied, so length must count characters of the raw path.
  return shown(path_below_root(report, index).substr(0, length));
}

std::string files(std::uint64_t n) { return counted(n) + (n == 1 ? " file" : " files"); }

// The terminal's colours (SGR): what is wrong in red, what one side lacks in yellow, what moved in
// cyan, stamps alone plain.
constexpr const char* RED = "\x1b[31m";
constexpr const char* YELLOW = "\x1b[33m";
constexpr const char* CYAN = "\x1b[36m";
constexpr const char* GREEN = "\x1b[32m";
constexpr const char* BOLD = "\x1b[1m";
constexpr const char* RESET = "\x1b[0m";

// Verdicts without a colour give an empty string, never null, so that difference_line can insert
// the result without a test.
const char* colour_of(Verdict v) {
  switch (v) {
    case Verdict::contents:
    case Verdict::unreadable:
    case Verdict::ambiguous: return RED;
    case Verdict::only_a:
    case Verdict::only_b:
    case Verdict::directory_only_a:
    case Verdict::directory_only_b: return YELLOW;
    case Verdict::renamed:
    case Verdict::directory_renamed: return CYAN;
    case Verdict::stamp:
    case Verdict::left_out: break;
  }
  return "";
}

std::string ambiguity(std::uint32_t shown_as, const char* side) {
  return files(shown_as) + " shown as this path in " + side;
}

// The stamp in ISO 8601 form, date and time joined by between: 1992-07-25T14:05:36 as a script
// reads it, 1992-07-25 14:05:36 as a person does (a cleared one keeps its zeros).
std::string iso_stamp(const Stamp& s, char between = 'T') {
  char text[40];
  // The year is held as years since 1900: 92 prints as 1992.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", 1900 + s.year, s.month, s.day, between, s.hour,
                s.minute, s.second);
  return text;
}

}  // namespace

std::string stamp_text(const Stamp& s) { return iso_stamp(s, ' '); }

std::string counted(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. For 7997 that is
    // before the second digit, with three left: "7,997". The test on i keeps a comma from leading
    // a number such as 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string difference_line(const Difference& d, const Report& a, const Report& b, const CompareOptions& options,
                            bool colour) {
  // At least one side must have an entry. A's is preferred, so a pair is listed under its path in
  // A.
  const std::uint32_t side_index = d.a != NO_ENTRY ? d.a : d.b;
  std::string line = d.a != NO_ENTRY ? shown_path(a, d.a) : shown_path(b, d.b);
  // A whole directory is represented by one entry's index and the length of the directory part of
  // its path, so the line starts with that part instead of the full path.
  if (is_directory(d.verdict))
    line = directory_path(d.a != NO_ENTRY ? a : b, side_index, d.a != NO_ENTRY ? d.directory_a : d.directory_b);
  // Taken before any wording is added, so that the colour can later start just behind the path.
  const std::size_t path_end = line.size();
  auto unreadable = [&](const Report& report, std::uint32_t i) { return report.entries[i].outcome != Outcome::read; };
  // Only values that both reports hold may be shown as a change. The CRC-32 is printed without
  // such a test, as compare_reports too compares it whatever the fields are.
  const std::uint8_t fields = a.fields & b.fields;
  switch (d.verdict) {
    case Verdict::contents: {
      const Entry &x = a.entries[d.a], &y = b.entries[d.b];
      line += ": contents differ:";
      if (fields & field_size) add_change(line, "size", std::to_string(x.size), std::to_string(y.size));
      if (fields & field_crc16) add_change(line, "16-bit CRC", hex(x.crc16, 4), hex(y.crc16, 4));
      add_change(line, "32-bit CRC", hex(x.crc32, 8), hex(y.crc32, 8));
      break;
    }
    case Verdict::stamp:
      line += ": stamp only: " + stamp_change(a.entries[d.a].stamp, b.entries[d.b].stamp, options);
      break;
    case Verdict::only_a:
    case Verdict::only_b: {
      const Report& report = d.verdict == Verdict::only_a ? a : b;
      line += d.verdict == Verdict::only_a ? ": only in A" : ": only in B";
      // This has to be tested before unreadable, which is true of every outcome but read and would
      // claim these entries too.
      if (report.entries[side_index].outcome == Outcome::outside)
        line += ", " + shown_message(report, side_index);
      else if (unreadable(report, side_index))
        line += ", unreadable: " + shown_message(report, side_index);
      break;
    }
    case Verdict::renamed:
      line += ": renamed in B to " + shown_path(b, d.b);
      // compare_reports leaves stamp_differs false where stamps are ignored or one report holds
      // none, so no stamp is printed that was not compared.
      if (d.stamp_differs) line += ", stamp " + stamp_change(a.entries[d.a].stamp, b.entries[d.b].stamp, options);
      break;
    case Verdict::unreadable:
      line += ": unreadable";
      if (unreadable(a, d.a)) line += " in A: " + shown_message(a, d.a);
      if (unreadable(a, d.a) && unreadable(b, d.b)) line += ";";
      if (unreadable(b, d.b)) line += " in B: " + shown_message(b, d.b);
      break;
    case Verdict::left_out: {
      // Each side: the directory left out, a file, or nothing.
      const auto side = [&](const Report& report, std::uint32_t i, const char* name) {
        const Entry& e = report.entries[i];
        // left_out is tested first because the next test, for anything but read, would also match
        // it.
        if (e.outcome == Outcome::left_out) return std::string(" in ") + name + ": " + shown_message(report, i);
        if (e.outcome != Outcome::read) return std::string(" unreadable in ") + name + ": " + shown_message(report, i);
        return std::string(" a file in ") + name;
      };
      line += ": left out";
      if (d.a != NO_ENTRY) line += side(a, d.a, "A");
      if (d.a != NO_ENTRY && d.b != NO_ENTRY) line += ";";
      if (d.b != NO_ENTRY) line += side(b, d.b, "B");
      break;
    }
    case Verdict::ambiguous:
      line += ": ambiguous: ";
      // A count of 0 or 1 means that this side is not the ambiguous one, so just the sides with
      // several files are named.
      if (d.shown_a > 1) line += ambiguity(d.shown_a, "A");
      if (d.shown_a > 1 && d.shown_b > 1) line += ", ";
      if (d.shown_b > 1) line += ambiguity(d.shown_b, "B");
      break;
    case Verdict::directory_only_a:
    case Verdict::directory_only_b:
      line += d.verdict == Verdict::directory_only_a ? ": only in A (" : ": only in B (";
      line += files(d.files) + ")";
      break;
    case Verdict::directory_renamed:
      line += ": renamed in B to " + directory_path(b, d.b, d.directory_b) + " (" + files(d.files) + ")";
      break;
  }
  if (colour) {
    // A verdict without a colour inserts nothing here but still gets the closing reset.
    line.insert(path_end, colour_of(d.verdict));
    line += RESET;
  }
  return line;
}

// The backslash is doubled so that a name holding a backslash and a t stays distinct from one
// holding a tab; DIR\X therefore becomes DIR\\X. Escaping comes before shown, which thus receives
// the two characters \t and not the control character.
std::string tsv_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return shown(out);
}

// Every line has 13 columns, whatever is missing: the kind, two paths, four values for each side
// and two notes. Each branch of values must therefore add exactly four tabs.
std::string tsv_line(const Difference& d, const Report& a, const Report& b) {
  // Indexed by the verdict's numeric value, so the names must stand in the order of the
  // enumerators, and a new verdict needs its name at the same place.
  static constexpr const char* KINDS[] = {
      "contents",  "stamp",    "only_a",           "only_b",           "renamed",          "unreadable",
      "ambiguous", "left_out", "directory_only_a", "directory_only_b", "directory_renamed"};
  std::string line = KINDS[static_cast<int>(d.verdict)];
  line += '\t';
  if (d.a != NO_ENTRY) line += tsv_escaped(path_below_root(a, d.a));
  line += '\t';
  if (d.b != NO_ENTRY) line += tsv_escaped(path_below_root(b, d.b));
  // Each side's values, empty where the side has no such file or no such value.
  auto values = [&](const Report& report, std::uint32_t i, std::uint32_t shown_as, std::string& note) {
    std::string out;
    if (i == NO_ENTRY) return std::string("\t\t\t\t");
    const Entry& e = report.entries[i];
    // The report's own fields, not those both share: a size that A alone holds is still given for
    // A.
    const std::uint8_t fields = report.fields;
    if (e.outcome == Outcome::read || e.outcome == Outcome::short_read || e.outcome == Outcome::outside)
      out = '\t' + (fields & field_size ? std::to_string(e.size) : "") + '\t' +
            (fields & field_crc16 ? hex(e.crc16, 4) : "") + '\t' + hex(e.crc32, 8) + '\t' +
            (fields & field_stamp ? iso_stamp(e.stamp) : "");
    else
      out = "\t\t\t\t";
    // Several files behind one path take precedence over the entry's own message, as the values
    // shown belong to just one of them.
    if (shown_as > 1)
      note = std::to_string(shown_as) + " files shown as this path";
    else if (e.outcome != Outcome::read)
      note = tsv_escaped(entry_message(report, e));
    return out;
  };
  std::string note_a, note_b;
  // Both calls fill in their note as they run, so they must come before the notes are added.
  line += values(a, d.a, d.shown_a, note_a);
  line += values(b, d.b, d.shown_b, note_b);
  line += '\t' + note_a + '\t' + note_b;
  return line;
}

std::string verdict_line(const Comparison& comparison, const CompareOptions& options, bool colour, bool read_whole) {
  const Counts& c = comparison.counts;
  // Ignored differences stay in the total, while excluded entries are not part of it.
  const std::uint64_t total =
      c.same + c.contents + c.stamp + c.only_a + c.only_b + c.renamed + c.unreadable + c.ambiguous + c.left_out;
  // Must follow the same rules as comparison_status, so that the text and the exit status agree.
  // With 7,961 same, 1 contents and 22 only in A, the line says 23 of 7,984 files; with only_a
  // ignored, 1 of 7,984.
  const std::uint64_t counting = c.contents + (options.ignore_only_a ? 0 : c.only_a) +
                                 (options.ignore_only_b ? 0 : c.only_b) + c.renamed + c.unreadable + c.ambiguous +
                                 c.left_out + (options.stamps_count ? c.stamp : 0);
  // An incomplete reading is tested first, so that finding no differences in part of a side is
  // never reported as intact.
  std::string line = !read_whole     ? "copy not checked: a side was not read whole (" + files(total) + " compared)"
                     : counting == 0 ? "copy intact: " + files(total)
                                     : "copy differs: " + counted(counting) + " of " + files(total);
  if (colour) line = std::string(BOLD) + (counting == 0 && read_whole ? GREEN : RED) + line + RESET;
  return line;
}

std::string summary_line(const Counts& c) {
  std::string line;
  const auto add = [&line](std::uint64_t n, const char* what) {
    if (n == 0) return;
    // The comma depends on what has been written, not on the position, so counts of zero at the
    // start leave no stray separator.
    if (!line.empty()) line += ", ";
    line += counted(n) + " " + what;
  };
  add(c.same, "same");
  add(c.contents, "contents differ");
  add(c.stamp, "stamp only");
  add(c.only_a, "only in A");
  add(c.only_b, "only in B");
  add(c.renamed, "renamed");
  add(c.unreadable, "unreadable");
  add(c.ambiguous, "ambiguous");
  add(c.left_out, "left out");
  add(c.excluded, "excluded");
  return line;
}

std::string summary_notes(const Comparison& comparison, const Report& a, const Report& b,
                          const CompareOptions& options) {
  std::string notes;
  for (const auto& [report, side] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
    // An exact match: CRC-32s and nothing else. A report that holds sizes as well but no 16-bit
    // CRCs gets the second note, and no side gets both.
    if (report->fields == field_crc32)
      notes += std::string(side) + " held CRC-32s only (" + report->kind + "): sizes and stamps not compared\n";
    else if ((report->fields & field_crc16) == 0)
      notes += std::string(side) + " held no 16-bit CRCs (" + report->kind + "): the 32-bit CRCs compared\n";
  }
  const Counts& c = comparison.counts;
  if (options.ignore_only_a && c.only_a != 0) notes += "files only in A not counted (--ignore-only-a)\n";
  if (options.ignore_only_b && c.only_b != 0) notes += "files only in B not counted (--ignore-only-b)\n";
  if (comparison.stamp_hours) {
    // stamp_hours is what remains beyond the offset already in force, so the two are added: with
    // an offset of 2 and every stamp still 1 hour apart, the note suggests 3.
    const int hours = options.stamp_offset_hours + *comparison.stamp_hours;
    notes += "every stamp-only difference is " + std::to_string(*comparison.stamp_hours) +
             (*comparison.stamp_hours == 1 || *comparison.stamp_hours == -1 ? " hour" : " hours") +
             ": --zone-offset=" + std::to_string(hours) + " would account for them\n";
  }
  return notes;
}
