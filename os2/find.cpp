// DosFindFirst, DosFindNext, DosFindClose over the host's directory listing.
#include <cerrno>
#include <vector>

#include "host/directory.h"
#include "host/names.h"
#include "host/stamp.h"
#include "os2/doscalls.h"
#include "os2/errors.h"
#include "os2/records.h"

namespace {

// The one search of HDIR_SYSTEM: the names that matched the pattern, read once by DosFindFirst and
// handed out one per DosFindNext. Only regular files are handed out; each is looked at when its turn
// comes, so one that vanished since the listing is passed over. One whose status cannot be had is
// handed out with a cleared record, for its open to say what became of it.
struct Search {
  bool open = false;
  host::UniqueFd directory;
  std::vector<std::string> names;
  std::size_t next = 0;
};
Search system_search;

ULONG attributes_of(const std::string& name) { return name.front() == '.' ? FILE_HIDDEN : FILE_NORMAL; }

APIRET hand_out_next(Search& search, FILEFINDBUF3& result) {
  while (search.next < search.names.size()) {
    const std::string& name = search.names[search.next++];
    host::FileInfo info;
    const int error = host::entry_info(search.directory.get(), name, info);
    if (host::passed_over(error, info)) continue;
    const host::PackedStamp stamp = error == 0 ? host::pack_local_time(info.last_write) : host::PackedStamp{};
    result = found_file(name, attributes_of(name), stamp, error == 0 ? info.size : 0);
    return NO_ERROR;
  }
  return ERROR_NO_MORE_FILES;
}

}  // namespace

APIRET DosFindFirst(std::string_view pattern, HDIR& hdir, ULONG attribute, FILEFINDBUF3& result, ULONG& count,
                    ULONG level) {
  if (hdir != HDIR_SYSTEM) return ERROR_INVALID_HANDLE;
  if (count != 1 || level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  DosFindClose(hdir);
  const std::size_t cut = pattern.rfind('/');
  const std::string_view directory = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (name_pattern.empty()) return ERROR_FILE_NOT_FOUND;

  Search search;
  if (const int error = host::open_directory(directory, search.directory))
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : result_of_errno(error);
  std::vector<std::string> names;
  if (const int error = host::list_names(search.directory.get(), names)) return result_of_errno(error);
  for (std::string& name : names) {
    if ((attribute & FILE_HIDDEN) == 0 && attributes_of(name) == FILE_HIDDEN) continue;
    if (host::wildcard_match(name_pattern, name)) search.names.push_back(std::move(name));
  }
  const APIRET first = hand_out_next(search, result);
  if (first != NO_ERROR) {
    count = 0;
    return first;
  }
  search.open = true;
  system_search = std::move(search);
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hdir, FILEFINDBUF3& result, ULONG& count) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  const APIRET next = hand_out_next(system_search, result);
  count = next == NO_ERROR ? 1 : 0;
  return next;
}

APIRET DosFindClose(HDIR hdir) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  system_search = Search{};
  return NO_ERROR;
}
