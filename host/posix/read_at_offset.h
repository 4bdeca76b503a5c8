// The host's own read at an offset, shared by the programs' host calls and the test builds' seam.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace host::sys {

// pread, or with without_waiting preadv2 with RWF_NOWAIT (EOPNOTSUPP where it is not known here).
inline ssize_t read_at_offset(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool without_waiting) {
  if (!without_waiting) return ::pread(fd, buffer, size, static_cast<off_t>(offset));
#if defined(RWF_NOWAIT)
  iovec piece{buffer, size};
  return ::preadv2(fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

}  // namespace host::sys
