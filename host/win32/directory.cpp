// Listings through the Win32 search: the system matches the pattern, and each entry comes with its
// status and attributes.
#include "host/directory.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "host/names.h"
#include "host/tree.h"
#include "host/win32/errors.h"
#include "host/win32/stamp.h"
#include "host/win32/wide.h"
#include "text/names.h"

namespace host {

namespace {

struct Search {
  HANDLE handle;
  ~Search() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

std::uint64_t join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

constexpr std::uint32_t KEPT_ATTRIBUTES = ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_ARCHIVE;

// Every entry that pattern matches as FindFirstFileExW matches it, in the order of compare_names;
// directories only when with_directories, "." and ".." never; kinds, where given, gets each entry's
// kind. Gives ERROR_FILE_NOT_FOUND when nothing else matched.
DWORD find_entries(const std::string& pattern, bool short_names, bool with_directories, std::vector<Entry>& out,
                   std::vector<EntryKind>* kinds = nullptr) {
  out.clear();
  WIN32_FIND_DATAW data;
  const Search search{FindFirstFileExW(win32::service_path(pattern).c_str(),
                                       short_names ? FindExInfoStandard : FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH)};
  if (search.handle == INVALID_HANDLE_VALUE) return GetLastError();
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !with_directories) continue;
    Entry entry;
    entry.name = win32::narrow(name);
    if (short_names) entry.short_name = win32::narrow(data.cAlternateFileName);
    entry.attributes = data.dwFileAttributes & KEPT_ATTRIBUTES;
    entry.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    entry.listed.regular = entry.regular;
    entry.listed.size = join(data.nFileSizeHigh, data.nFileSizeLow);
    entry.listed.stamp =
        win32::pack_local_time(join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime));
    out.push_back(std::move(entry));
    if (kinds != nullptr) {
      const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      kinds->push_back(!directory ? EntryKind::regular
                                  : (reparse ? EntryKind::link_to_directory : EntryKind::directory));
    }
  } while (FindNextFileW(search.handle, &data));
  const DWORD ended = GetLastError();
  if (ended != ERROR_NO_MORE_FILES) {
    out.clear();
    if (kinds != nullptr) kinds->clear();
    return ended;
  }
  if (out.empty()) return ERROR_FILE_NOT_FOUND;
  if (kinds == nullptr) {
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return name_before(a.name, b.name); });
    return ERROR_SUCCESS;
  }
  // Entries and kinds sorted together.
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&out](std::size_t a, std::size_t b) { return name_before(out[a].name, out[b].name); });
  std::vector<Entry> sorted;
  std::vector<EntryKind> sorted_kinds;
  sorted.reserve(out.size());
  sorted_kinds.reserve(out.size());
  for (const std::size_t i : order) {
    sorted.push_back(std::move(out[i]));
    sorted_kinds.push_back((*kinds)[i]);
  }
  out = std::move(sorted);
  *kinds = std::move(sorted_kinds);
  return ERROR_SUCCESS;
}

// The full path of a directory part (empty: the current directory), ending in a backslash; the part
// itself where the system cannot give it.
std::string full_path(const std::string& directory) {
  // '/' separates as '\' does; Wine would take a path that begins with it for one of its host's.
  std::wstring wide = win32::widen(directory.empty() ? "." : directory);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring full = win32::full_path_name(wide);
  if (full.empty()) return directory;
  if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
  return win32::narrow(full);
}

// The directory held open for as long as a search holds it; nothing where it cannot be opened.
std::shared_ptr<void> keep_open(const std::string& path) {
  const HANDLE handle =
      CreateFileW(win32::service_path(path.empty() ? "." : path).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::shared_ptr<void>(handle, [](void* kept) { CloseHandle(kept); });
}

// A failed search as an error; memory that ran out throws std::bad_alloc, as memory that runs out
// in this process does: a directory that exists is never taken for one that does not.
Error search_error(DWORD error) {
  const Error mapped = win32::error_of(error);
  if (mapped == Error::no_memory) throw std::bad_alloc();
  return mapped;
}

// Error::none when path (empty: the current directory) is a directory.
Error directory_error(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win32::service_path(path.empty() ? "." : path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::error_of(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Error::none : Error::path_not_found;
}

bool is_directory(const std::string& path) { return directory_error(path) == Error::none; }

// Finds the directory that text names where the system finds none as spelt: after the longest part
// of it that is a directory (a drive or a root at least, else the current directory), each component
// as spelt, else as the first of lookup's alternatives that is a directory. The separators stay as
// typed; "." and ".." stay what the system makes of them. False when a component has neither.
bool found_by_lookup(std::string_view text, Lookup lookup, std::string& path) {
  std::size_t at = text.size();
  while (at > 0 && !(PATH_SEPARATORS.find(text[at - 1]) != std::string_view::npos &&
                     is_directory(std::string(text.substr(0, at)))))
    --at;
  path = std::string(text.substr(0, at));
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && PATH_SEPARATORS.find(text[end]) == std::string_view::npos) ++end;
    const std::string name(text.substr(at, end - at));
    if (!is_directory(path + name)) {
      const Directory directory{path, nullptr};
      const std::vector<std::string> alternatives =
          name == "." || name == ".." ? std::vector<std::string>() : lookup(directory, name);
      const auto found = std::find_if(alternatives.begin(), alternatives.end(),
                                      [&](const std::string& alternative) { return is_directory(path + alternative); });
      if (found == alternatives.end()) return false;
      path += *found;
    } else {
      path += name;
    }
    at = end;
    while (at < text.size() && PATH_SEPARATORS.find(text[at]) != std::string_view::npos) path += text[at++];
  }
  return true;
}

}  // namespace

Error list_matches(std::string_view directory, std::string_view name_pattern, bool short_names, Lookup lookup,
                   Listing& out) {
  Listing listing;
  listing.directory.path = std::string(directory);
  DWORD error = find_entries(listing.directory.path + std::string(name_pattern), short_names, false, listing.entries);
  // No directory of that name as spelt: the one open_directory finds with lookup, if any.
  if (win32::error_of(error) == Error::path_not_found &&
      open_directory(directory, listing.directory, lookup) == Error::none)
    error = find_entries(listing.directory.path + std::string(name_pattern), short_names, false, listing.entries);
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return search_error(error);
  // The directory's full path, found once: the opens of its matches name it so.
  listing.directory.path = full_path(listing.directory.path);
  listing.directory.kept = keep_open(listing.directory.path);
  out = std::move(listing);
  return Error::none;
}

Error entry_status(const Listing& /*listing*/, const Entry& entry, Status& status) {
  status = entry.listed;
  return Error::none;
}

Error open_directory(std::string_view text, Directory& out, Lookup lookup) {
  std::string path(text);
  if (const Error error = directory_error(path); error != Error::none) {
    if ((error != Error::path_not_found && error != Error::not_found) || !found_by_lookup(text, lookup, path))
      return error;
  }
  if (!path.empty() && PATH_SEPARATORS.find(path.back()) == std::string_view::npos) path += '\\';
  out.path = std::move(path);
  return Error::none;
}

Error list_names(const Directory& directory, std::vector<std::string>& names) {
  names.clear();
  std::vector<Entry> entries;
  const DWORD error = find_entries(directory.path + "*", false, true, entries);
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return search_error(error);
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
  return Error::none;
}

Error directory_identity(const Directory& directory, Identity& identity) {
  const HANDLE handle = CreateFileW(win32::service_path(directory.path.empty() ? "." : directory.path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::error_of(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known) return win32::error_of(error);
  identity = Identity{
      info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
      static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)), 0};
  return Error::none;
}

Error open_tree_root(std::string_view path, Directory& out) {
  // As spelt: no case variant is looked for.
  const Lookup none = [](const Directory&, std::string_view) { return std::vector<std::string>{}; };
  if (const Error error = open_directory(path, out, none); error != Error::none) return error;
  out.kept = keep_open(out.path);
  return Error::none;
}

Error open_subdirectory(const Directory& parent, std::string_view name, bool through_link, Directory& out) {
  const std::string path = parent.path + std::string(name);
  const DWORD attributes = GetFileAttributesW(win32::service_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::error_of(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (!through_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
    return Error::path_not_found;
  out.path = path + '\\';
  out.kept = keep_open(out.path);
  return Error::none;
}

Error list_tree_directory(Directory& directory, TreeListing& out) {
  TreeListing listing;
  const DWORD error = find_entries(directory.path + "*", false, true, listing.listing.entries, &listing.kinds);
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return search_error(error);
  listing.listing.directory = std::move(directory);
  out = std::move(listing);
  return Error::none;
}

}  // namespace host
