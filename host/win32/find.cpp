/*
 * Lists the files a pattern matches by running one Win32 search to its end, turning each hit that
 * is not a directory into a UTF-8 record, and sorting the records by name. The result vector holds
 * files only when 0 is returned; each error return leaves it empty.
 */
#include "host/win32/find.h"

#include <windows.h>

#include <algorithm>

#include "host/names.h"
#include "host/win32/wide.h"

namespace host::win32 {

namespace {

struct Search {
  HANDLE handle;
  // Ends the search on each way out of the function, an exception while the list grows included.
  ~Search() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

std::uint64_t join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

}  // namespace

std::uint32_t find_files(std::string_view pattern, bool short_names, std::vector<FoundFile>& out) {
  out.clear();
  WIN32_FIND_DATAW data;
  const Search search{FindFirstFileExW(service_path(pattern).c_str(),
                                       short_names ? FindExInfoStandard : FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH)};
  if (search.handle == INVALID_HANDLE_VALUE) return GetLastError();
  do {
    // In a do-while loop, continue goes to the condition, so a skipped directory still moves the
    // search on.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    FoundFile file;
    file.name = narrow(data.cFileName);
    if (short_names) file.short_name = narrow(data.cAlternateFileName);
    file.attributes = data.dwFileAttributes;
    file.size = join(data.nFileSizeHigh, data.nFileSizeLow);
    file.last_write = join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    out.push_back(std::move(file));
  } while (FindNextFileW(search.handle, &data));
  // Taken before another call can replace the thread's last error; running out of matches is the
  // normal end.
  const DWORD ended = GetLastError();
  if (ended != ERROR_NO_MORE_FILES) {
    out.clear();
    return ended;
  }
  if (out.empty()) return ERROR_FILE_NOT_FOUND;
  std::sort(out.begin(), out.end(), [](const FoundFile& a, const FoundFile& b) { return name_before(a.name, b.name); });
  return 0;
}

}  // namespace host::win32
