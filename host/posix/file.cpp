#include "host/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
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
// exclusive flock and a read lock on the whole file for as long as the file is open, deny_write a
// shared flock and the read lock, so that a writer asking for a record lock waits for the close;
// compatibility keeps none.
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
  if (sys::fcntl(fd, F_OFD_SETLK, &hold) == 0) {
    // The read lock over the whole file is had only where no other holds a write lock anywhere in
    // it, and keeps any from being taken: for deny_write that is the query below, answered.
    if (share == Share::deny_write) return 0;
  } else if (errno == EAGAIN || errno == EACCES) {
    return EWOULDBLOCK;
  }
#endif
  // Any lock of another, read locks too; for deny_write, a write lock.
  return record_locked(fd, share == Share::deny_write ? F_RDLCK : F_WRLCK) ? EWOULDBLOCK : 0;
}

// The status is taken once, after the locks: it tells that the file is (still) a regular file and
// gives the size and stamp of the file as it is locked. Where a lock stands in the way, the file
// is queried all the same, so that what is not a regular file is refused as such.
Error open_name(const Directory& directory, const std::string& name, Share share, File& out) {
  const int below = directory_fd(directory);
  if (below < 0) return error_of(errno);  // no descriptor left for a worker's copy: tried again alone
  UniqueFd fd(sys::openat(below, name.c_str(), OPEN_FLAGS));
  if (!fd) return error_of(errno);
  const int locked = lock(fd.get(), share);
  struct stat st;
  if (sys::fstat(fd.get(), &st) != 0) return error_of(errno);
  if (!S_ISREG(st.st_mode)) return Error::access_denied;
  if (locked != 0) return error_of(locked);
  out = File(fd.release(), OpenStatus{true, static_cast<std::uint64_t>(st.st_size), st.st_mtime,
                                      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0});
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

Error file_status(File& file, Status& status) {
  OpenStatus& opened = file.opened();
  if (opened.known) {
    status = Status{true, opened.size, pack_local_time(static_cast<std::time_t>(opened.modified))};
    return Error::none;
  }
  struct stat st;
  if (sys::fstat(static_cast<int>(file.get()), &st) != 0) return error_of(errno);
  status = status_of(st);
  opened.known = true;
  opened.size = static_cast<std::uint64_t>(st.st_size);
  opened.modified = st.st_mtime;
  opened.device = static_cast<std::uint64_t>(st.st_dev);
  opened.inode = static_cast<std::uint64_t>(st.st_ino);
  return Error::none;
}

bool is_standard_output(const File& file) {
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
  const OpenStatus& opened = file.opened();
  if (opened.known)
    return opened.device == static_cast<std::uint64_t>(output.device) &&
           opened.inode == static_cast<std::uint64_t>(output.inode);
  struct stat st;
  return sys::fstat(static_cast<int>(file.get()), &st) == 0 && st.st_dev == output.device && st.st_ino == output.inode;
}

void forget_opened(File& file) { file.opened() = OpenStatus{}; }

namespace {

// The bytes of file up to the size its open found, where that is known (and not 0, as /proc gives
// for files that are not empty).
std::optional<std::uint64_t> bytes_left(const OpenStatus& opened) {
  if (!opened.known || opened.size == 0) return std::nullopt;
  return opened.size > opened.position ? opened.size - opened.position : 0;
}

// Fills buffer with read_once(data, size), a read or a read at an offset (bytes, 0 at the end, -1
// with errno), retrying interrupted and partial reads, until it is full or the file ends: a read
// that delivers nothing, or one that falls short with no more than left bytes to go (the file's
// size, where known). A read of a regular file falls short only at the end of the file (no signal
// handler interrupts it here), or where it fails part way, the next read then failing: so a read
// that falls short before left is followed by another, which tells which it was. With
// without_waiting, a host that cannot read without waiting (EOPNOTSUPP, EINVAL) answers as for
// bytes not in its cache.
template <class ReadOnce>
Error fill(std::span<std::uint8_t> buffer, std::size_t& count, std::optional<std::uint64_t> left, bool without_waiting,
           ReadOnce&& read_once) {
  count = 0;
  while (count < buffer.size()) {
    const ssize_t n = read_once(buffer.data() + count, buffer.size() - count);
    if (n > 0) {
      count += static_cast<std::size_t>(n);
      if (count < buffer.size() && left && count >= *left) return Error::none;
    } else if (n == 0) {
      return Error::none;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || (without_waiting && (errno == EOPNOTSUPP || errno == EINVAL))) {
      // Opened non-blocking so that nothing can hang the run: a read that would wait (/proc/kmsg)
      // is a failed read, never a wait.
      return Error::would_block;
    } else {
      return error_of(errno);
    }
  }
  return Error::none;
}

}  // namespace

Error read_full(File& file, std::span<std::uint8_t> buffer, std::size_t& count) {
  const int fd = static_cast<int>(file.get());
  const Error error = fill(buffer, count, bytes_left(file.opened()), false,
                           [fd](std::uint8_t* data, std::size_t size) { return sys::read(fd, data, size); });
  file.opened().position += count;
  return error;
}

std::uint64_t opened_size(const File& file) { return file.opened().known ? file.opened().size : 0; }

Error read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count,
              bool without_waiting, std::uint64_t size) {
  const int fd = static_cast<int>(file);
  std::optional<std::uint64_t> left;
  if (size != 0) left = size > offset ? size - offset : 0;
  return fill(buffer, count, left, without_waiting, [&](std::uint8_t* data, std::size_t wanted) {
    return sys::pread(fd, data, wanted, offset + count, without_waiting);
  });
}

// POSIX_FADV_SEQUENTIAL: Linux doubles the file's read-ahead window (read_ahead_kb of its disk).
void will_read_in_order(Handle file) { ::posix_fadvise(static_cast<int>(file), 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace host
