#include "compare/output.h"

#include <cstdio>

#include "text/shown.h"

namespace {

// A path below its side's root, with the separator its report used, shown as fensum and fensumd show
// names, so that no report can forge or reorder lines of the output.
std::string shown_path(const Report& report, std::uint32_t index, std::size_t root) {
  const Entry& entry = report.entries[index];
  std::string out(path_below(report, entry, root));
  if (entry.drive_syntax)
    for (char& c : out)
      if (c == '/') c = '\\';
  return shown(out);
}

std::string shown_message(const Report& report, std::uint32_t index) {
  return shown(entry_message(report, report.entries[index]));
}

std::string hex(std::uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

void add_change(std::string& line, const char* what, const std::string& from, const std::string& to) {
  if (from == to) return;
  line += line.back() == ':' ? " " : ", ";
  line.append(what).append(" ").append(from).append(" -> ").append(to);
}

}  // namespace

std::string stamp_text(const Stamp& s) {
  char text[40];
  const int clock = s.hour % 12 == 0 ? 12 : s.hour % 12;
  std::snprintf(text, sizeof text, "%d-%02d-%02d %d:%02d:%02d%c", s.month, s.day, s.year, clock, s.minute, s.second,
                s.hour < 12 ? 'a' : 'p');
  return text;
}

std::string difference_line(const Difference& d, const Report& a, const Report& b, const Comparison& comparison) {
  const std::uint32_t side_index = d.a != NO_ENTRY ? d.a : d.b;
  std::string line = d.a != NO_ENTRY ? shown_path(a, d.a, comparison.root_a) : shown_path(b, d.b, comparison.root_b);
  auto unreadable = [&](const Report& report, std::uint32_t i) { return report.entries[i].outcome != Outcome::read; };
  switch (d.verdict) {
    case Verdict::contents: {
      const Entry &x = a.entries[d.a], &y = b.entries[d.b];
      line += ": contents differ:";
      add_change(line, "size", std::to_string(x.size), std::to_string(y.size));
      add_change(line, "16-bit CRC", hex(x.crc16, 4), hex(y.crc16, 4));
      add_change(line, "32-bit CRC", hex(x.crc32, 8), hex(y.crc32, 8));
      break;
    }
    case Verdict::stamp:
      line += ": stamp only: " + stamp_text(a.entries[d.a].stamp) + " -> " + stamp_text(b.entries[d.b].stamp);
      break;
    case Verdict::only_a:
    case Verdict::only_b: {
      const Report& report = d.verdict == Verdict::only_a ? a : b;
      line += d.verdict == Verdict::only_a ? ": only in A" : ": only in B";
      if (unreadable(report, side_index)) line += ", unreadable: " + shown_message(report, side_index);
      break;
    }
    case Verdict::renamed:
      line += ": renamed in B to " + shown_path(b, d.b, comparison.root_b);
      if (d.stamp_differs)
        line += ", stamp " + stamp_text(a.entries[d.a].stamp) + " -> " + stamp_text(b.entries[d.b].stamp);
      break;
    case Verdict::unreadable:
      line += ": unreadable";
      if (unreadable(a, d.a)) line += " in A: " + shown_message(a, d.a);
      if (unreadable(a, d.a) && unreadable(b, d.b)) line += ";";
      if (unreadable(b, d.b)) line += " in B: " + shown_message(b, d.b);
      break;
  }
  return line;
}

std::string summary_line(const Counts& c) {
  return std::to_string(c.same) + " same, " + std::to_string(c.contents) + " contents differ, " +
         std::to_string(c.stamp) + " stamp only, " + std::to_string(c.only_a) + " only in A, " +
         std::to_string(c.only_b) + " only in B, " + std::to_string(c.renamed) + " renamed, " +
         std::to_string(c.unreadable) + " unreadable";
}
