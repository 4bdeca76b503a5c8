/*
 * Passes the host's file calls on to the system, leaving results and errno untouched, since
 * callers such as lock and fill read errno straight after a failure.
 */
#include "host/sys.h"

#include <new>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "host/posix/read_at_offset.h"
#endif

namespace host::sys {

#if !defined(_WIN32)
int openat(int dirfd, const char* name, int flags) { return ::openat(dirfd, name, flags); }
int close(int fd) { return ::close(fd); }
ssize_t read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
// With without_waiting, a read that would have to wait fails with EAGAIN, which fill turns into
// would_block.
ssize_t pread(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool without_waiting) {
  return read_at_offset(fd, buffer, size, offset, without_waiting);
}
DIR* fdopendir(int fd) { return ::fdopendir(fd); }
dirent* readdir(DIR* dir) { return ::readdir(dir); }
int closedir(DIR* dir) { return ::closedir(dir); }
int fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int fstatat(int dirfd, const char* name, struct stat* st, int flags) { return ::fstatat(dirfd, name, st, flags); }
int flock(int fd, int operation) { return ::flock(fd, operation); }
int fcntl(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
// Does nothing here; open_entry and open_file call it before they open anything.
void pause(const char* /*point*/) {}
char* getcwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }
int getrlimit_nofile(struct rlimit* limit) { return ::getrlimit(RLIMIT_NOFILE, limit); }
#endif

// Gives null instead of throwing when memory runs out, so the result needs a test; the bytes start
// uninitialised.
std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

}  // namespace host::sys
