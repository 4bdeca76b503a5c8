// Find first and find next over the host's directory listing: the directory is read once, by find
// first, and each match is looked at when its turn comes.
#include <vector>

#include "dosapi/directory.h"
#include "dosapi/dos.h"
#include "dosapi/errors.h"
#include "dosapi/find_record.h"
#include "dosapi/short_names.h"
#include "host/directory.h"
#include "host/stamp.h"

namespace dos {

namespace {

struct Match {
  std::string host_name;
  std::string short_name;
};

struct Search {
  std::uint32_t generation = 0;  // 0: the slot is free
  host::UniqueFd directory;
  std::vector<Match> matches;
};
SearchTable<Search> searches;

bool hidden(std::string_view host_name) { return host_name.front() == '.'; }

// Fills record with the next match that is still a regular file; one whose status cannot be had
// gets a cleared stamp and size, for its open to say what became of it.
Error hand_out_next(Search& search, FindRecord& record) {
  std::uint32_t next = SearchTable<Search>::next_match(record);
  while (next < search.matches.size()) {
    const Match& match = search.matches[next++];
    host::FileInfo info;
    const int error = host::entry_info(search.directory.get(), match.host_name, info);
    if (host::passed_over(error, info)) continue;
    const host::PackedStamp stamp = error == 0 ? host::pack_local_time(info.last_write) : host::PackedStamp{};
    write_match(record, hidden(match.host_name) ? ATTRIBUTE_HIDDEN : 0, stamp, info.size, match.short_name);
    SearchTable<Search>::set_next_match(record, next);
    return 0;
  }
  SearchTable<Search>::release(search);
  return ERROR_NO_MORE_FILES;
}

}  // namespace

Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record) {
  searches.restart(record);
  const std::size_t cut = pattern.rfind('/');
  const std::string_view directory = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (name_pattern.empty()) return ERROR_FILE_NOT_FOUND;

  Search search;
  if (const int error = open_dos_directory(directory, search.directory)) return directory_error(error);
  std::shared_ptr<const DirectoryView> view;
  if (const int error = refresh_view(search.directory.get(), view)) return directory_error(error);
  for (std::size_t i = 0; i < view->host_names.size(); ++i) {
    const std::string& short_name = view->short_names[i];
    if (short_name.empty() || ((attribute & ATTRIBUTE_HIDDEN) == 0 && hidden(view->host_names[i]))) continue;
    if (short_name_match(name_pattern, short_name)) search.matches.push_back(Match{view->host_names[i], short_name});
  }
  if (search.matches.empty()) return ERROR_NO_MORE_FILES;

  return searches.first(std::move(search), record, hand_out_next);
}

Error find_next(FindRecord& record) { return searches.next(record, hand_out_next); }

}  // namespace dos
