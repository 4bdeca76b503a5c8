// DosFindFirst, DosFindNext, DosFindClose over the host's listing.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control_program/doscalls.h"
#include "control_program/errors.h"
#include "host/directory.h"
#include "host/found_names.h"
#include "host/names.h"

namespace {

// The one search of HDIR_SYSTEM, a snapshot: the regular files that matched the pattern, listed
// once by DosFindFirst with their directory kept open, and handed out one per DosFindNext. A match
// is handed out whatever became of it since the listing (its open tells). Its dates and sizes are
// those the listing gives; where it gives none (host::LISTS_STATUS is false), the record's are
// cleared and DosQueryPathInfo queries them, so that the search itself makes no call per match.
struct Search {
  bool open = false;
  std::uint64_t serial = 0;  // the run's number for this search
  host::Listing listing;
  host::FoundNames names;  // the entries' names, for DosOpen
  std::size_t next = 0;    // the entry after the one handed out last
};
Search system_search;
std::uint64_t searches = 0;  // searches made so far

// The match that found_entry found last on this thread, in search serial: a pass looks its match
// up for the status query and again for the open, and one comparison finds it again.
struct LastFound {
  std::uint64_t serial = 0;
  std::size_t at = 0;
};
thread_local LastFound last_found;

constexpr ULONG KEPT_ATTRIBUTES = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// The name of entry i of search, as DosOpen names it.
auto entry_name(const Search& search) {
  return [&entries = search.listing.entries](std::size_t i) -> std::string_view { return entries[i].name; };
}

APIRET hand_out_next(Search& search, FILEFINDBUF3& result) {
  if (search.next == search.listing.entries.size()) return ERROR_NO_MORE_FILES;
  const host::Entry& entry = search.listing.entries[search.next++];
  const host::Status& status = entry.listed;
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
  search.names = host::index_found_names(search.listing.entries.size(), entry_name(search));
  const APIRET first = hand_out_next(search, result);
  if (first != NO_ERROR) return first;
  count = 1;
  search.open = true;
  search.serial = ++searches;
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
  if (!system_search.open) return nullptr;
  const std::vector<host::Entry>& entries = system_search.listing.entries;
  std::size_t at = last_found.at;
  if (last_found.serial != system_search.serial || entries[at].name != host::split_path(name).name) {
    at = host::find_found_name(system_search.names, name, entry_name(system_search));
    if (at == host::NOT_A_MATCH) return nullptr;
    last_found = LastFound{system_search.serial, at};
  }
  listing = &system_search.listing;
  return &system_search.listing.entries[at];
}

APIRET DosQueryPathInfo(std::string_view path, ULONG level, FILESTATUS3& info) {
  if (level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  const host::Listing* listing = nullptr;
  const host::Entry* entry = found_entry(path, listing);
  if (entry == nullptr) return ERROR_FILE_NOT_FOUND;
  host::Status status;
  if (const host::Error error = host::entry_status(*listing, *entry, status); error != host::Error::none)
    return result_of(error);
  info = FILESTATUS3{};
  info.fdateLastWrite = status.stamp.date;
  info.ftimeLastWrite = status.stamp.time;
  info.cbFile = status.size;
  info.cbFileAlloc = status.size;
  info.attrFile = entry->attributes & KEPT_ATTRIBUTES;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR hdir) {
  if (hdir != HDIR_SYSTEM || !system_search.open) return ERROR_INVALID_HANDLE;
  system_search = Search{};
  return NO_ERROR;
}
