// The host calls the POSIX host layer makes, and the read buffer's allocation: a seam where a test
// build links calls of its own (tests/faults/fault_host.cpp), which can make each of them fail. The
// programs link the host's own (posix/sys.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace host::sys {

#if !defined(_WIN32)
int openat(int dirfd, const char* name, int flags);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t size);
// pread, or with without_waiting preadv2 with RWF_NOWAIT: EAGAIN where the bytes are not in the page
// cache (and possibly a short count where only the first of them are), EOPNOTSUPP where the kernel
// or the file system cannot tell.
ssize_t pread(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool without_waiting);
DIR* fdopendir(int fd);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
int fstat(int fd, struct stat* st);
int fstatat(int dirfd, const char* name, struct stat* st, int flags);
int flock(int fd, int operation);
int fcntl(int fd, int command, struct flock* lock);

// A point at which a test build may change the world: "find" (a search lists a directory), "match"
// (a match's status is queried, by the pass that reads it, before its open), "open" (a file is about
// to be opened). The programs' own does nothing.
void pause(const char* point);
char* getcwd(char* buffer, std::size_t size);
int getrlimit_nofile(struct rlimit* limit);  // getrlimit(RLIMIT_NOFILE, limit)
#endif

// Gives nothing (a null pointer) when the buffer cannot be had.
std::unique_ptr<std::uint8_t[]> allocate(std::size_t size);

}  // namespace host::sys
