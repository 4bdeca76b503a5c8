// Descriptor tables of their own for the threads that read ahead. Threads that share one table take
// its lock for every open and close, and every call on a descriptor counts a reference to it: on
// many small files, with every processor opening and closing at once, they contend for that lock.
// A worker that unshares the table opens, reads and closes in a table no other thread touches; the
// directories of the searches stay in the process's table, which the main thread keeps, and each
// worker takes a copy of the ones it opens files through.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "host/capacity.h"
#include "host/file.h"
#include "host/posix/directory_handle.h"

namespace host {

namespace {

std::atomic<std::uint64_t> last_serial{0};
std::atomic<std::uint32_t> last_table{0};
thread_local std::uint32_t own_table = 0;  // the calling thread's table: 0 the process's

// Copies of directories of the process's table in a worker's own, for the directories its passes
// open files through: one search's at a time, a tree's few at once.
struct Copy {
  std::uint64_t serial = 0;
  int fd = -1;
};
constexpr std::size_t KEPT_COPIES = 2;
struct Copies {
  std::array<Copy, KEPT_COPIES> kept{};
  std::size_t next = 0;  // the one made longest ago
};
thread_local Copies copies;

// ThreadSanitizer models one descriptor table for the process: in tables of their own, one number
// in two threads would look to it like one descriptor that both use. Its builds keep the shared one.
#if defined(__SANITIZE_THREAD__)
#define FENSUM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FENSUM_THREAD_SANITIZER 1
#endif
#endif

#if defined(__linux__) && defined(SYS_pidfd_open) && defined(SYS_pidfd_getfd) && !defined(FENSUM_THREAD_SANITIZER)
#define FENSUM_OWN_TABLES 1

// This process, to copy descriptors of its table from: opened once, while the table is shared.
int process_fd() {
  static const int fd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  return fd;
}

// A copy, in the calling thread's table, of descriptor fd of the main thread's (the process's).
int copy_of(int fd) { return static_cast<int>(::syscall(SYS_pidfd_getfd, process_fd(), fd, 0)); }

// Closes descriptors first to last of the calling thread's table; false where the host cannot (a
// kernel may have pidfd_getfd without close_range).
bool close_numbers(unsigned first, unsigned last) {
#if defined(SYS_close_range)
  return first > last || ::syscall(SYS_close_range, first, last, 0) == 0;
#else
  return false;
#endif
}

// A table just unshared holds every descriptor the process had open at that moment: a file the
// main thread was reading would stay open here, with the locks of its open, for as long as the
// worker lives, and the same file could not be opened again. Kept: standard input, output and
// error, and the process's own descriptor, through which copies are made.
void close_inherited() {
  const auto keep = static_cast<unsigned>(process_fd());
  unsigned from = 3;
  if (keep >= from) {
    close_numbers(from, keep - 1);
    from = keep + 1;
  }
  close_numbers(from, ~0u);
}
#else
int copy_of(int) {
  errno = EBADF;
  return -1;
}
#endif

}  // namespace

void own_descriptor_table() {
#if defined(FENSUM_OWN_TABLES)
  // Only where a copy can be had of the process's descriptors: tried first, with the table shared.
  if (own_table != 0 || process_fd() < 0) return;
  const int probe = copy_of(process_fd());
  if (probe < 0) return;
  ::close(probe);
  // A table of its own is taken only where what it inherits can be closed (a range past every
  // descriptor closes nothing).
  if (!close_numbers(~0u, ~0u) || ::unshare(CLONE_FILES) != 0) return;
  close_inherited();
  own_table = ++last_table;
#endif
}

void hold_directory(Directory& d, int fd) {
  d.fd.reset(fd);
  d.serial = fd >= 0 ? ++last_serial : 0;
  d.table = own_table;
}

int directory_fd(const Directory& d) {
  if (d.table == own_table || !d.fd) return d.fd.get();
  if (d.table != 0) {  // another worker's: directories are never handed from one to another
    errno = EBADF;
    return -1;
  }
  for (const Copy& copy : copies.kept)
    if (copy.serial == d.serial) return copy.fd;
  Copy& slot = copies.kept[copies.next];
  copies.next = (copies.next + 1) % KEPT_COPIES;
  if (slot.fd >= 0) ::close(slot.fd);
  slot = Copy{};
  const int fd = copy_of(d.fd.get());
  if (fd >= 0) slot = Copy{d.serial, fd};
  return fd;
}

Handle handle_here(Handle file) {
  if (own_table == 0) return file;
  const int fd = copy_of(static_cast<int>(file));
  return fd >= 0 ? fd : NO_HANDLE;
}

// A copy is closed here, not through the host calls a test build steers: the file stays open. A
// thread with a table of its own always holds a copy, whose number may well be the file's own in
// the process's table: one left open would keep the file's locks after the file is closed.
void release_handle_here(Handle /*file*/, Handle here) {
  if (own_table != 0 && here != NO_HANDLE) ::close(static_cast<int>(here));
}

}  // namespace host
