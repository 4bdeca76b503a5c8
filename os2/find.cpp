// DosFindFirst, DosFindNext, DosFindClose over the host's listing.
#include <algorithm>
#include <string_view>
#include <vector>

#include "host/directory.h"
#include "host/names.h"
#include "os2/doscalls.h"
#include "os2/errors.h"
#include "text/names.h"

namespace {

// The one search of HDIR_SYSTEM, a snapshot: the regular files that matched the pattern, listed
// once by DosFindFirst with their directory kept open, and handed out one per DosFindNext. A match
// is handed out whatever became of it since the listing (its open tells); one whose status cannot
// be had comes with a cleared record.
struct Search {
  bool open = false;
  host::Listing listing;
  std::size_t next = 0;  // the entry after the one handed out last
};
Search system_search;

constexpr ULONG KEPT_ATTRIBUTES = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

APIRET hand_out_next(Search& search, FILEFINDBUF3& result) {
  if (search.next == search.listing.entries.size()) return ERROR_NO_MORE_FILES;
  const host::Entry& entry = search.listing.entries[search.next++];
  host::Status status;
  if (host::entry_status(search.listing, entry, status) != host::Error::none) status = host::Status{};
  result = FILEFINDBUF3{};
  result.fdateLastWrite = status.stamp.date;
  result.ftimeLastWrite = status.stamp.time;
  result.cbFile = status.size;
  result.cbFileAlloc = status.size;
  result.attrFile = entry.attributes & KEPT_ATTRIBUTES;
  result.achName = entry.name;
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(std::string_view pattern, HDIR& hdir, ULONG attribute, FILEFINDBUF3& result, ULONG& count,
                    ULONG level) {
  if (hdir != HDIR_SYSTEM) return ERROR_INVALID_HANDLE;
  if (count != 1 || level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  DosFindClose(hdir);
  count = 0;
  const host::PathParts parts = host::split_path(pattern);
  if (parts.name.empty()) return ERROR_FILE_NOT_FOUND;

  Search search;
  if (const host::Error error =
          host::list_matches(parts.directory, parts.name, false, host::names_ignoring_case, search.listing);
      error != host::Error::none)
    return error == host::Error::not_found ? ERROR_PATH_NOT_FOUND : result_of(error);
  // Regular files only; hidden and system files only when the mask names them.
  std::erase_if(search.listing.entries, [attribute](const host::Entry& entry) {
    return !entry.regular || (entry.attributes & (FILE_HIDDEN | FILE_SYSTEM) & ~attribute) != 0;
  });
  const APIRET first = hand_out_next(search, result);
  if (first != NO_ERROR) return first;
  count = 1;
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

const host::Entry* found_entry(std::string_view name, const host::Listing*& listing) {
  // The listing stays as DosFindFirst made it until the search is closed, so the threads that read
  // matches ahead look it up while DosFindNext hands out more. Its entries are in name order.
  if (!system_search.open) return nullptr;
  const std::string_view wanted = host::split_path(name).name;
  const std::vector<host::Entry>& entries = system_search.listing.entries;
  const auto at =
      std::lower_bound(entries.begin(), entries.end(), wanted,
                       [](const host::Entry& entry, std::string_view key) { return name_before(entry.name, key); });
  if (at == entries.end() || at->name != wanted) return nullptr;
  listing = &system_search.listing;
  return &*at;
}

APIRET DosFindClose(HDIR hdir) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  system_search = Search{};
  return NO_ERROR;
}
