#include "compare/listing.h"

#include <cstdint>

bool add_listed_entry(Report& report, std::string_view path, Entry entry) {
  // Entries are numbered in 32 bits, with one number kept for none.
  if (report.entries.size() >= UINT32_MAX - 1) return false;
  if (report.runs.empty()) report.runs.emplace_back();
  entry.path = report.text.size();
  append_normalised_path(report.text, path, entry.drive_syntax);
  entry.path_length = static_cast<std::uint32_t>(report.text.size() - entry.path);
  entry.run = 0;
  if (entry.drive_syntax) report.case_insensitive = true;
  report.entries.push_back(entry);
  return true;
}
