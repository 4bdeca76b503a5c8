// DosFindFirst, DosFindNext, DosFindClose over the Win32 search.
#include <vector>

#include "host/win32/find.h"
#include "host/win32/stamp.h"
#include "os2/doscalls.h"
#include "os2/records.h"

namespace {

// The one search of HDIR_SYSTEM: every file that matched, found by DosFindFirst and handed out one
// per DosFindNext.
struct Search {
  bool open = false;
  std::vector<host::win32::FoundFile> matches;
  std::size_t next = 0;
};
Search system_search;

// What the mask lets through besides ordinary files: hidden and system files only when it names them.
bool selected(const host::win32::FoundFile& file, ULONG attribute) {
  const ULONG special = file.attributes & (FILE_HIDDEN | FILE_SYSTEM);
  return (special & ~attribute) == 0;
}

void fill(const host::win32::FoundFile& file, FILEFINDBUF3& result) {
  result = found_file(file.name, file.attributes & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED),
                      host::win32::pack_local_time(file.last_write), file.size);
}

}  // namespace

APIRET DosFindFirst(std::string_view pattern, HDIR& hdir, ULONG attribute, FILEFINDBUF3& result, ULONG& count,
                    ULONG level) {
  if (hdir != HDIR_SYSTEM) return ERROR_INVALID_HANDLE;
  if (count != 1 || level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  DosFindClose(hdir);
  std::vector<host::win32::FoundFile> found;
  if (const APIRET error = host::win32::find_files(pattern, false, found)) {
    count = 0;
    return error;
  }
  Search search;
  for (host::win32::FoundFile& file : found)
    if (selected(file, attribute)) search.matches.push_back(std::move(file));
  if (search.matches.empty()) {
    count = 0;
    return ERROR_FILE_NOT_FOUND;
  }
  fill(search.matches[search.next++], result);
  search.open = true;
  system_search = std::move(search);
  return NO_ERROR;
}

APIRET DosFindNext(HDIR hdir, FILEFINDBUF3& result, ULONG& count) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  if (system_search.next == system_search.matches.size()) {
    count = 0;
    return ERROR_NO_MORE_FILES;
  }
  fill(system_search.matches[system_search.next++], result);
  count = 1;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR hdir) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  system_search = Search{};
  return NO_ERROR;
}
