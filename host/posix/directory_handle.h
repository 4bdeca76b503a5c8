// A directory as this host's listings and opens hold it: an open descriptor, in the descriptor table
// of the thread that opened it.
#pragma once

#include <cstdint>

#include "host/posix/unique_fd.h"

namespace host {

struct Directory {
  UniqueFd fd;
  std::uint64_t serial = 0;  // the run's number for this open directory, 0 for none
  std::uint32_t table = 0;   // the table fd is in: 0 the process's, shared by its threads
};

// Makes fd (or nothing, for -1) the directory d holds, with a number of its own.
void hold_directory(Directory& d, int fd);

// The descriptor of d in the calling thread's table: its own where it opened d, else, on a worker
// with a table of its own (own_descriptor_table), a copy of the process's, made at its first use and
// kept while few others are. -1, errno set, where none can be had.
int directory_fd(const Directory& d);

}  // namespace host
