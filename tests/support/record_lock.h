// Record locks that a test holds, standing for another process's.
#pragma once

#include <fcntl.h>

// fcntl(fd, command) with a lock of type over length bytes from start (0: to the end of the file).
inline int record_lock(int fd, int command, short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return ::fcntl(fd, command, &range);
}
