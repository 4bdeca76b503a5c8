// Find first and find next over the Win32 search: every file of the pattern's directory with the
// 8.3 name Windows keeps for it, matched against the pattern as DOS matches 8.3 names.
#include <vector>

#include "dosapi/dos.h"
#include "dosapi/find_record.h"
#include "dosapi/short_names.h"
#include "dosapi/win32/errors.h"
#include "host/names.h"
#include "host/win32/find.h"
#include "host/win32/stamp.h"

namespace dos {

namespace {

struct Match {
  std::string short_name;
  std::uint8_t attribute = 0;
  host::PackedStamp stamp;
  std::uint64_t size = 0;
};

struct Search {
  std::uint32_t generation = 0;  // 0: the slot is free
  std::vector<Match> matches;
};
SearchTable<Search> searches;

constexpr std::uint8_t DOS_ATTRIBUTES = host::win32::ATTRIBUTE_READONLY | host::win32::ATTRIBUTE_HIDDEN |
                                        host::win32::ATTRIBUTE_SYSTEM | host::win32::ATTRIBUTE_ARCHIVE;

// The 8.3 name DOS shows for file: the one Windows keeps, else its own name where that is 8.3,
// upper-cased; empty when it has neither (8.3 names are not made on that volume).
std::string short_name_of(const host::win32::FoundFile& file) {
  std::string name = !file.short_name.empty() ? file.short_name : is_short_name(file.name) ? file.name : "";
  host::ascii_upper_in_place(name);
  return name;
}

Error hand_out_next(Search& search, FindRecord& record) {
  const std::uint32_t next = SearchTable<Search>::next_match(record);
  if (next >= search.matches.size()) {
    SearchTable<Search>::release(search);
    return ERROR_NO_MORE_FILES;
  }
  const Match& match = search.matches[next];
  write_match(record, match.attribute, match.stamp, match.size, match.short_name);
  SearchTable<Search>::set_next_match(record, next + 1);
  return 0;
}

}  // namespace

Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record) {
  searches.restart(record);
  const std::size_t cut = pattern.find_last_of("\\/:");
  const std::string directory(cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1));
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (name_pattern.empty()) return ERROR_FILE_NOT_FOUND;

  std::vector<host::win32::FoundFile> found;
  if (const std::uint32_t error = host::win32::find_files(directory + "*", true, found))
    return error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_FILES : error_of(error);
  Search search;
  for (const host::win32::FoundFile& file : found) {
    const auto file_attribute = static_cast<std::uint8_t>(file.attributes & DOS_ATTRIBUTES);
    if ((file_attribute & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM) & ~attribute) != 0) continue;
    std::string name = short_name_of(file);
    if (name.empty() || !short_name_match(name_pattern, name)) continue;
    search.matches.push_back(
        Match{std::move(name), file_attribute, host::win32::pack_local_time(file.last_write), file.size});
  }
  if (search.matches.empty()) return ERROR_NO_MORE_FILES;

  return searches.first(std::move(search), record, hand_out_next);
}

Error find_next(FindRecord& record) { return searches.next(record, hand_out_next); }

}  // namespace dos
