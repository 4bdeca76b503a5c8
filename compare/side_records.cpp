#include "compare/side_records.h"

#include <algorithm>
#include <optional>

#include "compare/bounded.h"
#include "compare/pairing.h"
#include "text/report_words.h"
#include "text/shown.h"

namespace {

// One run over one place, whose paths pair with regard to case: fensum-tree's over one DIR, or a
// checker's (fensum's: fensumd's pair without regard to case).
bool one_run(const Report& report) {
  if (report.runs.size() != 1 || report.fensumd || report.case_insensitive) return false;
  return report.runs[0].tree ? report.runs[0].places.size() == 1 && !report.checker : report.checker && !report.tree;
}

std::size_t directory_length(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

bool begin_side_records(SideRecords& side, const Report& report, bool ended) {
  side.checker = !report.runs.empty() && !report.runs[0].tree;
  if (side.checker && report.entries.empty() && !ended) return false;
  side.begun = true;
  side.broken = !one_run(report);
  Report& shell = side.shell;
  shell.name = report.name;
  shell.runs = report.runs;
  shell.fensumd = report.fensumd;
  shell.case_insensitive = report.case_insensitive;
  shell.tree = report.tree;
  shell.checker = report.checker;
  shell.real_names = report.real_names;
  shell.fields = report.fields;
  shell.kind = report.kind;
  shell.rounded_stamps = report.rounded_stamps;
  if (side.checker && !report.entries.empty()) {
    const Entry& entry = report.entries.front();
    std::string path(entry_path(report, entry));
    if (side.show_names) path = shown(path);
    side.root = directory_length(path);
    side.first.entries.push_back(entry);
    side.first.entries.back().path = 0;
    side.first.entries.back().path_length = static_cast<std::uint32_t>(path.size());
    side.first.entries.back().message_length = 0;
    side.first.text = std::move(path);
  } else {
    Report roots = shell;
    find_roots(roots, std::nullopt, &side.root);
  }
  return true;
}

namespace {

// Whether the report is still one run over its place, and the entry one to take, its path as the
// side shows it.
bool report_kept(const SideRecords& side, const Report& report) {
  // Another run's blocks may replace this one's, or move the root.
  return one_run(report) && (side.checker || report.runs[0].places == side.shell.runs[0].places);
}

bool entry_kept(const SideRecords& side, const Entry& entry, std::string_view path) {
  // Paths without regard to case pair by folded keys, whose order a walk does not keep.
  if (entry.drive_syntax) return false;
  if (!side.checker) return true;
  // One answer's files, below the directory of its first: the answers of a run with several
  // patterns may name one file twice, which the run's end tells apart.
  return entry.part == side.first.entries[0].part && path.size() > side.root &&
         path.starts_with(std::string_view(side.first.text.data(), side.root));
}

}  // namespace

void check_side_entries(SideRecords& side, const Report& report, std::size_t from) {
  if (!report_kept(side, report)) side.broken = true;
  for (std::size_t k = from; k < report.entries.size() && !side.broken; ++k) {
    const Entry& entry = report.entries[k];
    std::string_view path = entry_path(report, entry);
    if (side.show_names) path = side.shown_path = shown(path);
    side.broken = !entry_kept(side, entry, path);
  }
}

void take_side_entries(SideRecords& side, const Report& report, const RecordOut& out) {
  if (!report_kept(side, report)) side.broken = true;
  for (const Entry& entry : report.entries) {
    if (side.broken) return;
    std::string_view path = entry_path(report, entry);
    const std::string_view message = entry_message(report, entry);
    if (side.show_names) path = side.shown_path = shown(path);
    if (!entry_kept(side, entry, path)) {
      side.broken = true;
      return;
    }
    entry_record(side.record, entry, side.index++, path, message);
    if (side.checker) {
      out(side.record);
      continue;
    }
    const std::string_view key = path.substr(std::min(side.root, path.size()));
    const bool directory =
        entry.outcome == Outcome::left_out ||
        (entry.outcome == Outcome::cant_read && message.starts_with(report_words::CANT_READ_DIRECTORY));
    order_record(side.ordering, key, directory, side.record, out);
  }
}

void end_side_records(SideRecords& side, const Report& report, const RecordOut& out) {
  if (side.broken) return;
  if (!side.checker) {
    end_ordering(side.ordering, out);
    return;
  }
  // The root the run's end gives its files, all below the first one's directory: that of the first.
  if (side.first.entries.empty()) return;
  Report proxy = side.first;
  proxy.runs = report.runs;
  proxy.checker = report.checker;
  std::size_t root = 0;
  if (find_roots(proxy, std::nullopt, &root) || root != side.root) side.broken = true;
}
