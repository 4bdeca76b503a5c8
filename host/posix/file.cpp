#include "host/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/names.h"
#include "host/posix/errors.h"
#include "host/posix/stamp.h"
#include "host/sys.h"

namespace host {

namespace {

// The directory of the latest open: a run opens the matches of one directory one after another.
struct DirectoryCache {
  std::string text;
  Directory directory;
};
DirectoryCache last_directory;

// Sets kept when the directory is the one remembered, not found afresh.
Error directory_for(std::string_view text, Lookup lookup, const Directory*& directory, bool& kept) {
  kept = last_directory.directory.fd && last_directory.text == text;
  if (!kept) {
    Directory found;
    if (const Error error = open_directory(text, found, lookup); error != Error::none) return error;
    last_directory.text.assign(text);
    last_directory.directory = std::move(found);
  }
  directory = &last_directory.directory;
  return Error::none;
}

constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int lock(int fd, Share share) {
  const int operation = share == Share::deny_read_write ? LOCK_EX : LOCK_SH;
  if (sys::flock(fd, operation | LOCK_NB) != 0) {
    // A file system without locks cannot tell us of other holders; read the file anyway.
    return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
  }
  if (share == Share::compatibility) sys::flock(fd, LOCK_UN);
  return 0;
}

Error open_entry(const Directory& directory, const std::string& name, Share share, File& out) {
  UniqueFd fd(sys::openat(directory.fd.get(), name.c_str(), OPEN_FLAGS));
  if (!fd) return error_of(errno);
  struct stat st;
  if (sys::fstat(fd.get(), &st) != 0) return error_of(errno);
  if (!S_ISREG(st.st_mode)) return Error::access_denied;
  if (const int error = lock(fd.get(), share)) return error_of(error);
  out.reset(fd.release());
  return Error::none;
}

}  // namespace

Error close_handle(Handle handle) { return sys::close(static_cast<int>(handle)) == 0 ? Error::none : error_of(errno); }

Error open_file(std::string_view path, Share share, File& out, Lookup lookup, bool& in_directory) {
  const PathParts parts = split_path(path);
  const std::string name(parts.name);
  in_directory = false;
  if (name.empty()) return Error::not_found;
  for (;;) {
    const Directory* directory = nullptr;
    bool kept = false;
    if (const Error error = directory_for(parts.directory, lookup, directory, kept); error != Error::none) {
      in_directory = true;
      return error;
    }
    Error error = open_entry(*directory, name, share, out);
    if (error == Error::not_found) {
      const std::vector<std::string> spelt = lookup(*directory, name);
      if (!spelt.empty()) error = open_entry(*directory, spelt.front(), share, out);
    }
    if (error != Error::not_found || !kept) return error;
    last_directory = DirectoryCache{};
  }
}

Error file_status(Handle file, Status& status) {
  struct stat st;
  if (sys::fstat(static_cast<int>(file), &st) != 0) return error_of(errno);
  status = status_of(st);
  return Error::none;
}

Error read_full(Handle file, std::span<std::uint8_t> buffer, std::size_t& count) {
  const int fd = static_cast<int>(file);
  count = 0;
  while (count < buffer.size()) {
    const ssize_t n = sys::read(fd, buffer.data() + count, buffer.size() - count);
    if (n > 0) {
      count += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return Error::none;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      // Opened non-blocking so that the open itself cannot hang; a regular file whose reads
      // would rather not wait (some network file systems) is then read blocking.
      const int flags = sys::fcntl(fd, F_GETFL, 0);
      if (flags < 0 || (flags & O_NONBLOCK) == 0 || sys::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Error::would_block;
    } else {
      return error_of(errno);
    }
  }
  return Error::none;
}

}  // namespace host
