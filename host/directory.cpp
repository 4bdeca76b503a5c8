#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/names.h"
#include "host/sys.h"

namespace host {

namespace {

#ifdef O_PATH
constexpr int WALK_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens one component below dirfd as spelt, else the first of its alternatives that is a directory.
int open_component(int dirfd, const std::string& name, UniqueFd& out, Alternatives alternatives) {
  const int fd = sys::openat(dirfd, name.c_str(), WALK_FLAGS);
  if (fd >= 0) {
    out.reset(fd);
    return 0;
  }
  const int error = errno;
  if ((error != ENOENT && error != ENOTDIR) || name == "." || name == "..") return error;
  for (const std::string& candidate : alternatives(dirfd, name)) {
    const int alt = sys::openat(dirfd, candidate.c_str(), WALK_FLAGS);
    if (alt >= 0) {
      out.reset(alt);
      return 0;
    }
  }
  return error;
}

}  // namespace

int open_directory_with(std::string_view text, UniqueFd& out, Alternatives alternatives) {
  UniqueFd current(sys::openat(AT_FDCWD, !text.empty() && text.front() == '/' ? "/" : ".", WALK_FLAGS));
  if (!current) return errno;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('/', at), text.size());
    if (end > at) {
      UniqueFd next;
      if (const int error = open_component(current.get(), std::string(text.substr(at, end - at)), next, alternatives))
        return error;
      current = std::move(next);
    }
    at = end + 1;
  }
  out = std::move(current);
  return 0;
}

int open_directory(std::string_view text, UniqueFd& out) { return open_directory_with(text, out, names_ignoring_case); }

int list_names(int dirfd, std::vector<std::string>& names) {
  names.clear();
  const int fd = sys::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const dirent* entry = sys::readdir(dir);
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

std::vector<std::string> names_ignoring_case(int dirfd, std::string_view name) {
  std::vector<std::string> names;
  if (list_names(dirfd, names) != 0) return {};
  std::erase_if(names, [name](const std::string& candidate) { return !equal_ignoring_case(candidate, name); });
  return names;
}

namespace {

FileInfo info_of(const struct stat& st) {
  return FileInfo{S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtime};
}

}  // namespace

int entry_info(int dirfd, const std::string& name, FileInfo& info) {
  struct stat st;
  if (sys::fstatat(dirfd, name.c_str(), &st, 0) != 0) return errno;
  info = info_of(st);
  return 0;
}

bool passed_over(int error, const FileInfo& info) {
  return error == 0 ? !info.regular : error == ENOENT || error == ENOTDIR || error == ELOOP;
}

int descriptor_info(int fd, FileInfo& info) {
  struct stat st;
  if (sys::fstat(fd, &st) != 0) return errno;
  info = info_of(st);
  return 0;
}

}  // namespace host
