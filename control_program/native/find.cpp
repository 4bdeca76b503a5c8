// DosFindFirst, DosFindNext, DosFindClose in FENSUM.EXE, in place of control_program/find.cpp: the system's
// search, read whole by DosFindFirst and handed out in the order of compare_names, the order
// every other build has, so that a tree and its copy on another system list the same sequence (FAT
// keeps names in the order they were made, HPFS in its own).
#include <algorithm>
#include <string>
#include <vector>

#include "control_program/doscalls.h"
#include "control_program/native/records.h"
#include "host/os2/imports.h"
#include "text/names.h"

namespace {

struct Search {
  bool open = false;
  std::vector<FILEFINDBUF3> matches;
  std::size_t next = 0;
};
Search system_search;

FILEFINDBUF3 record_of(const doscalls::FILEFINDBUF3& found) {
  FILEFINDBUF3 record;
  copy_status(found, record);
  record.achName.assign(found.achName, std::min<std::size_t>(found.cchName, sizeof found.achName));
  return record;
}

APIRET hand_out_next(Search& search, FILEFINDBUF3& result, ULONG& count) {
  count = 0;
  if (search.next == search.matches.size()) return ERROR_NO_MORE_FILES;
  result = std::move(search.matches[search.next++]);
  count = 1;
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(std::string_view pattern, HDIR& hdir, ULONG attribute, FILEFINDBUF3& result, ULONG& count,
                    ULONG level) {
  if (hdir != HDIR_SYSTEM) return ERROR_INVALID_HANDLE;
  if (count != 1 || level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  DosFindClose(hdir);
  count = 0;
  const std::string text(pattern);
  Search search;
  doscalls::HDIR handle = doscalls::HDIR_CREATE;
  doscalls::FILEFINDBUF3 found{};
  doscalls::ULONG found_count = 1;
  if (const APIRET first =
          doscalls::DosFindFirst(text.c_str(), &handle, attribute, &found, sizeof found, &found_count, level))
    return first;
  do search.matches.push_back(record_of(found));
  while ((found_count = 1, doscalls::DosFindNext(handle, &found, sizeof found, &found_count) == NO_ERROR) &&
         found_count == 1);
  doscalls::DosFindClose(handle);
  std::sort(search.matches.begin(), search.matches.end(),
            [](const FILEFINDBUF3& a, const FILEFINDBUF3& b) { return name_before(a.achName, b.achName); });
  search.open = true;
  system_search = std::move(search);
  return hand_out_next(system_search, result, count);
}

APIRET DosFindNext(HDIR hdir, FILEFINDBUF3& result, ULONG& count) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  return hand_out_next(system_search, result, count);
}

APIRET DosFindClose(HDIR hdir) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  system_search = Search{};
  return NO_ERROR;
}
