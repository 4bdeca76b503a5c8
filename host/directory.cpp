#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/names.h"

namespace host {

namespace {

#ifdef O_PATH
constexpr int WALK_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens one component below dirfd, or the first directory that matches it without regard to case.
int open_component(int dirfd, const std::string& name, UniqueFd& out) {
  const int fd = ::openat(dirfd, name.c_str(), WALK_FLAGS);
  if (fd >= 0) {
    out.reset(fd);
    return 0;
  }
  const int error = errno;
  if (error != ENOENT && error != ENOTDIR) return error;
  std::vector<std::string> names;
  if (list_names(dirfd, names) != 0) return error;
  for (const std::string& candidate : names) {
    if (!equal_ignoring_case(candidate, name)) continue;
    const int alt = ::openat(dirfd, candidate.c_str(), WALK_FLAGS);
    if (alt >= 0) {
      out.reset(alt);
      return 0;
    }
  }
  return error;
}

}  // namespace

int open_directory(std::string_view text, UniqueFd& out) {
  UniqueFd current(::open(!text.empty() && text.front() == '/' ? "/" : ".", WALK_FLAGS));
  if (!current) return errno;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('/', at), text.size());
    if (end > at) {
      UniqueFd next;
      if (const int error = open_component(current.get(), std::string(text.substr(at, end - at)), next))
        return error;
      current = std::move(next);
    }
    at = end + 1;
  }
  out = std::move(current);
  return 0;
}

int list_names(int dirfd, std::vector<std::string>& names) {
  names.clear();
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (error != 0) {
    names.clear();
    return error;
  }
  std::sort(names.begin(), names.end(), name_before);
  return 0;
}

std::string find_name_ignoring_case(int dirfd, std::string_view name) {
  std::vector<std::string> names;
  if (list_names(dirfd, names) != 0) return {};
  for (std::string& candidate : names)
    if (equal_ignoring_case(candidate, name)) return std::move(candidate);
  return {};
}

namespace {

FileInfo info_of(const struct stat& st) {
  return FileInfo{S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtime};
}

}  // namespace

int entry_info(int dirfd, const std::string& name, FileInfo& info) {
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, 0) != 0) return errno;
  info = info_of(st);
  return 0;
}

int descriptor_info(int fd, FileInfo& info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  info = info_of(st);
  return 0;
}

}  // namespace host
