// The host calls the POSIX host layer makes, and the read buffer's allocation. The programs link the
// host's own (posix/sys.cpp); the test builds link posix/fault.cpp, which can make each of them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace host::sys {

#if !defined(_WIN32)
int openat(int dirfd, const char* name, int flags);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t size);
DIR* fdopendir(int fd);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
int fstat(int fd, struct stat* st);
int fstatat(int dirfd, const char* name, struct stat* st, int flags);
int flock(int fd, int operation);
int fcntl(int fd, int command, struct flock* lock);

// A point at which a test build may change the world: "find" (a search lists a directory), "match"
// (a search hands out a match), "open" (a file is about to be opened). The programs' own does
// nothing.
void pause(const char* point);
char* getcwd(char* buffer, std::size_t size);
#endif

// Gives nothing (a null pointer) when the buffer cannot be had.
std::unique_ptr<std::uint8_t[]> allocate(std::size_t size);

}  // namespace host::sys
