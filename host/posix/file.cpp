#include "host/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/names.h"
#include "host/posix/errors.h"
#include "host/posix/stamp.h"
#include "host/sys.h"

namespace host {

namespace {

constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A record lock over the whole file, of type, held by this open file description.
struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

// Whether another open file description (another process's, or a record lock of any process) holds
// a record lock anywhere in the file that conflicts with one of type.
bool record_locked(int fd, short type) {
#ifdef F_OFD_GETLK
  struct flock query = whole_file(type);
  return sys::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
#else
  return false;
#endif
}

// Gives EWOULDBLOCK when another process's lock excludes the open. deny_read_write keeps an
// exclusive flock and a read lock on the whole file for as long as the file is open, so that a
// writer asking for a record lock waits for the close; compatibility keeps none.
int lock(int fd, Share share) {
  const int operation = share == Share::deny_read_write ? LOCK_EX : LOCK_SH;
  // A file system without locks cannot tell us of other holders; read the file anyway.
  if (sys::flock(fd, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;
  if (share == Share::compatibility) {
    sys::flock(fd, LOCK_UN);
    return record_locked(fd, F_RDLCK) ? EWOULDBLOCK : 0;  // a write lock, then
  }
#ifdef F_OFD_SETLK
  struct flock hold = whole_file(F_RDLCK);
  if (sys::fcntl(fd, F_OFD_SETLK, &hold) != 0 && (errno == EAGAIN || errno == EACCES)) return EWOULDBLOCK;
#endif
  return record_locked(fd, F_WRLCK) ? EWOULDBLOCK : 0;  // any lock of another, read locks too
}

Error open_name(const Directory& directory, const std::string& name, Share share, File& out) {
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

Error open_entry(const Listing& listing, const Entry& entry, Share share, File& out) {
  sys::pause("open");
  return open_name(listing.directory, entry.name, share, out);
}

Error open_file(std::string_view path, Share share, File& out, Lookup lookup, bool& in_directory) {
  sys::pause("open");
  const PathParts parts = split_path(path);
  const std::string name(parts.name);
  in_directory = false;
  if (name.empty()) return Error::not_found;
  Directory directory;
  if (const Error error = open_directory(parts.directory, directory, lookup); error != Error::none) {
    in_directory = true;
    return error;
  }
  const Error error = open_name(directory, name, share, out);
  if (error != Error::not_found) return error;
  const std::vector<std::string> spelt = lookup(directory, name);
  return spelt.empty() ? error : open_name(directory, spelt.front(), share, out);
}

Error file_status(Handle file, Status& status) {
  struct stat st;
  if (sys::fstat(static_cast<int>(file), &st) != 0) return error_of(errno);
  status = status_of(st);
  return Error::none;
}

bool is_standard_output(Handle file) {
  struct Identity {
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // Standard output is looked at once, directly: it is not one of the files the run reports on.
  static const Identity output = [] {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return Identity{};
    return Identity{true, st.st_dev, st.st_ino};
  }();
  if (!output.regular) return false;
  struct stat st;
  return sys::fstat(static_cast<int>(file), &st) == 0 && st.st_dev == output.device && st.st_ino == output.inode;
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
      // Opened non-blocking so that nothing can hang the run: a read that would wait (/proc/kmsg)
      // is a failed read, never a wait.
      return Error::would_block;
    } else {
      return error_of(errno);
    }
  }
  return Error::none;
}

}  // namespace host
