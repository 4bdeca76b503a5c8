#include "host/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/directory.h"
#include "host/sys.h"

namespace host {

namespace {

// The directory of the latest open: a run opens the matches of one directory one after another.
struct DirectoryCache {
  std::string text;
  UniqueFd fd;
};
DirectoryCache last_directory;

// Sets kept when the directory is the one remembered, not found afresh.
int directory_for(std::string_view text, Alternatives alternatives, int& dirfd, bool& kept) {
  kept = last_directory.fd && last_directory.text == text;
  if (!kept) {
    UniqueFd fd;
    if (const int error = open_directory_with(text, fd, alternatives)) return error;
    last_directory.text.assign(text);
    last_directory.fd = std::move(fd);
  }
  dirfd = last_directory.fd.get();
  return 0;
}

constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int lock(int fd, Share share) {
  const int operation = share == Share::deny_read_write ? LOCK_EX : LOCK_SH;
  if (::flock(fd, operation | LOCK_NB) != 0) {
    // A file system without locks cannot tell us of other holders; read the file anyway.
    return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
  }
  if (share == Share::compatibility) ::flock(fd, LOCK_UN);
  return 0;
}

int open_entry(int dirfd, const std::string& name, Share share, UniqueFd& out) {
  UniqueFd fd(sys::openat(dirfd, name.c_str(), OPEN_FLAGS));
  if (!fd) return errno;
  struct stat st;
  if (sys::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (const int error = lock(fd.get(), share)) return error;
  out = std::move(fd);
  return 0;
}

}  // namespace

int open_file(std::string_view path, Share share, UniqueFd& out, Alternatives alternatives, bool& in_directory) {
  const std::size_t cut = path.rfind('/');
  const std::string_view directory = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  const std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  in_directory = false;
  if (name.empty()) return ENOENT;
  for (;;) {
    int dirfd = -1;
    bool kept = false;
    if (const int error = directory_for(directory, alternatives, dirfd, kept)) {
      in_directory = true;
      return error;
    }
    int error = open_entry(dirfd, name, share, out);
    if (error == ENOENT) {
      const std::vector<std::string> spelt = alternatives(dirfd, name);
      if (!spelt.empty()) error = open_entry(dirfd, spelt.front(), share, out);
    }
    if (error != ENOENT || !kept) return error;
    last_directory = DirectoryCache{};
  }
}

int read_full(int fd, std::span<std::uint8_t> buffer, std::size_t& count) {
  count = 0;
  while (count < buffer.size()) {
    const ssize_t n = sys::read(fd, buffer.data() + count, buffer.size() - count);
    if (n > 0) {
      count += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return 0;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      // Opened non-blocking so that the open itself cannot hang; a regular file whose reads
      // would rather not wait (some network file systems) is then read blocking.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || (flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return EAGAIN;
    } else {
      return errno;
    }
  }
  return 0;
}

}  // namespace host
