#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "host/names.h"
#include "host/posix/errors.h"
#include "host/posix/stamp.h"
#include "host/sys.h"
#include "host/tree.h"
#include "text/names.h"

namespace host {

namespace {

#ifdef O_PATH
constexpr int WALK_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Memory that runs out in the host's work on a directory (its open, its stream, its reading) throws
// std::bad_alloc, as memory that runs out here does: a directory that exists is never taken for one
// that does not.
void throw_if_no_memory(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

// Opens a directory below dirfd (AT_FDCWD: the current directory).
int open_below(int dirfd, const char* name, int flags) {
  const int fd = sys::openat(dirfd, name, flags);
  if (fd < 0) throw_if_no_memory(errno);
  return fd;
}

// Opens one component below directory as spelt, else the first of its alternatives that is a
// directory.
Error open_component(const Directory& directory, const std::string& name, Directory& out, Lookup lookup) {
  const int below = directory_fd(directory);
  if (below < 0) return error_of(errno);
  const int fd = open_below(below, name.c_str(), WALK_FLAGS);
  if (fd >= 0) {
    hold_directory(out, fd);
    return Error::none;
  }
  const int error = errno;
  if ((error != ENOENT && error != ENOTDIR) || name == "." || name == "..") return error_of(error);
  for (const std::string& candidate : lookup(directory, name)) {
    const int alt = open_below(below, candidate.c_str(), WALK_FLAGS);
    if (alt >= 0) {
      hold_directory(out, alt);
      return Error::none;
    }
  }
  return error_of(error);
}
}  // namespace

Error open_directory(std::string_view text, Directory& out, Lookup lookup) {
  Directory current;
  hold_directory(current, open_below(AT_FDCWD, !text.empty() && text.front() == '/' ? "/" : ".", WALK_FLAGS));
  if (!current.fd) return error_of(errno);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('/', at), text.size());
    if (end > at) {
      Directory next;
      if (const Error error = open_component(current, std::string(text.substr(at, end - at)), next, lookup);
          error != Error::none)
        return error;
      current = std::move(next);
    }
    at = end + 1;
  }
  out = std::move(current);
  return Error::none;
}

namespace {

struct Named {
  std::string name;
  unsigned char type;  // the listing's d_type: DT_UNKNOWN where the file system does not tell
};

// What orders names as name_before does, for the first 16 bytes: those bytes upper-cased, as two
// big-endian numbers (a name holds no NUL, so a shorter name's padding sorts it first).
struct SortKey {
  std::uint64_t high = 0, low = 0;
  std::uint32_t index = 0;
};

SortKey sort_key(std::string_view name, std::uint32_t index) {
  SortKey key{0, 0, index};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint64_t byte = i < name.size() ? static_cast<unsigned char>(ascii_upper(name[i])) : 0;
    std::uint64_t& half = i < 8 ? key.high : key.low;
    half = (half << 8) | byte;
  }
  return key;
}

// Sorts entries by name_before: by their keys, and by whole names only where the keys agree. A key
// compares the first sixteen characters in two integer comparisons, where names compared one
// character at a time take a loop and a case fold for each.
void sort_by_name(std::vector<Named>& entries) {
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    keys.push_back(sort_key(entries[i].name, static_cast<std::uint32_t>(i)));
  std::sort(keys.begin(), keys.end(), [&entries](const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return name_before(entries[a.index].name, entries[b.index].name);
  });
  std::vector<Named> sorted;
  sorted.reserve(entries.size());
  for (const SortKey& key : keys) sorted.push_back(std::move(entries[key.index]));
  entries = std::move(sorted);
}

// Every entry of the directory but "." and "..", in the order of the file system.
Error read_entries(const Directory& directory, std::vector<Named>& entries) {
  entries.clear();
  const int below = directory_fd(directory);
  if (below < 0) return error_of(errno);
  const int fd = open_below(below, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_of(errno);
  DIR* dir = sys::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    sys::close(fd);
    throw_if_no_memory(error);
    return error_of(error);
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = sys::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back(Named{entry->d_name, entry->d_type});
  }
  sys::closedir(dir);
  if (error != 0) {
    entries.clear();
    throw_if_no_memory(error);
    return error_of(error);
  }
  sort_by_name(entries);
  return Error::none;
}

// Whether an entry is a regular file, links followed: from the listing's type where it gives one, else
// from a status query. A link that leads nowhere is none; an entry whose query fails otherwise may be
// a file that only its open can tell about, and counts as one.
bool regular(const Directory& directory, const Named& entry) {
  if (entry.type == DT_REG) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  struct stat st;
  if (sys::fstatat(directory_fd(directory), entry.name.c_str(), &st, 0) == 0) return S_ISREG(st.st_mode);
  return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
}

}  // namespace

Error list_names(const Directory& directory, std::vector<std::string>& names) {
  names.clear();
  std::vector<Named> entries;
  if (const Error error = read_entries(directory, entries); error != Error::none) return error;
  for (Named& entry : entries) names.push_back(std::move(entry.name));
  return Error::none;
}

Error list_matches(std::string_view directory, std::string_view name_pattern, bool /*short_names*/, Lookup lookup,
                   Listing& out) {
  sys::pause("find");
  Listing listing;
  if (const Error error = open_directory(directory, listing.directory, lookup); error != Error::none) return error;
  std::vector<Named> entries;
  if (const Error error = read_entries(listing.directory, entries); error != Error::none) return error;
  listing.entries.reserve(entries.size());
  for (Named& named : entries) {
    if (!wildcard_match(name_pattern, named.name)) continue;
    const bool is_regular = regular(listing.directory, named);
    const std::uint32_t attributes = named.name.front() == '.' ? ATTRIBUTE_HIDDEN : 0;
    listing.entries.push_back(Entry{std::move(named.name), {}, attributes, is_regular, {}});
  }
  out = std::move(listing);
  return Error::none;
}

Error entry_status(const Listing& listing, const Entry& entry, Status& status) {
  sys::pause("match");
  struct stat st;
  const int below = directory_fd(listing.directory);
  if (below < 0 || sys::fstatat(below, entry.name.c_str(), &st, 0) != 0) return error_of(errno);
  status = status_of(st);
  return Error::none;
}

Error directory_identity(const Directory& directory, Identity& identity) {
  struct stat st;
  if (sys::fstat(directory_fd(directory), &st) != 0) return error_of(errno);
  const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  identity = Identity{st.st_dev, st.st_ino, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
  return Error::none;
}

namespace {

// What an entry is, from the listing's type where it gives one, else from status queries; a link is
// followed to tell what it leads to. An entry whose query fails for another reason than its absence
// may be a file that only its open can tell about, and counts as one.
EntryKind kind_of(const Directory& directory, const Named& entry) {
  if (entry.type == DT_REG) return EntryKind::regular;
  if (entry.type == DT_DIR) return EntryKind::directory;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return EntryKind::other;
  struct stat st;
  bool link = entry.type == DT_LNK;
  if (!link) {
    if (sys::fstatat(directory_fd(directory), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT || errno == ENOTDIR ? EntryKind::other : EntryKind::regular;
    if (S_ISREG(st.st_mode)) return EntryKind::regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::directory;
    link = S_ISLNK(st.st_mode);
    if (!link) return EntryKind::other;
  }
  if (sys::fstatat(directory_fd(directory), entry.name.c_str(), &st, 0) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? EntryKind::other : EntryKind::regular;
  if (S_ISREG(st.st_mode)) return EntryKind::regular;
  return S_ISDIR(st.st_mode) ? EntryKind::link_to_directory : EntryKind::other;
}

}  // namespace

Error open_tree_root(std::string_view path, Directory& out) {
  return open_directory(path, out, [](const Directory&, std::string_view) { return std::vector<std::string>{}; });
}

Error open_subdirectory(const Directory& parent, std::string_view name, bool through_link, Directory& out) {
  const int below = directory_fd(parent);
  if (below < 0) return error_of(errno);
  const int fd = open_below(below, std::string(name).c_str(), WALK_FLAGS | (through_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP && !through_link ? Error::path_not_found : error_of(errno);
  hold_directory(out, fd);
  return Error::none;
}

Error list_tree_directory(Directory& directory, TreeListing& out) {
  sys::pause("find");
  std::vector<Named> entries;
  if (const Error error = read_entries(directory, entries); error != Error::none) return error;
  TreeListing listing;
  listing.listing.directory = std::move(directory);
  listing.kinds.reserve(entries.size());
  listing.listing.entries.reserve(entries.size());
  for (Named& named : entries) {
    const EntryKind kind = kind_of(listing.listing.directory, named);
    const std::uint32_t attributes = named.name.front() == '.' ? ATTRIBUTE_HIDDEN : 0;
    listing.kinds.push_back(kind);
    listing.listing.entries.push_back(Entry{std::move(named.name), {}, attributes, kind == EntryKind::regular, {}});
  }
  out = std::move(listing);
  return Error::none;
}

}  // namespace host
