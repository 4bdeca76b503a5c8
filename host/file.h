// Opening and reading the files the checker reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/directory.h"
#include "host/unique_fd.h"

namespace host {

// How an open treats other processes that hold the file.
enum class Share {
  // Take a non-blocking exclusive advisory lock for as long as the file is open; fail with
  // EWOULDBLOCK when another process holds any lock on it. Where the file system cannot lock, the
  // file is opened without one.
  deny_read_write,
  // Take no lock, but fail with EWOULDBLOCK when another process holds an exclusive lock.
  compatibility,
};

// Opens the file that path names for reading only: never creating anything and never blocking. The
// directory part is found as open_directory_with finds it with alternatives (and is remembered, so
// that the matches of one directory do not walk the path again; found once more when the file is
// not in the directory remembered, which may have been replaced); the last component as it is
// spelt, else as the first of its alternatives. Anything that is not a regular file once open is
// refused with EACCES. Returns 0 or an errno; in_directory tells whether finding the directory failed.
int open_file(std::string_view path, Share share, UniqueFd& out, Alternatives alternatives, bool& in_directory);
inline int open_file(std::string_view path, Share share, UniqueFd& out) {
  bool in_directory = false;
  return open_file(path, share, out, names_ignoring_case, in_directory);
}

// Reads until buffer is full or the file ends, retrying interrupted and partial reads. count is what
// was delivered; fewer than buffer.size() bytes with result 0 means the end of the file. Returns 0 or
// the errno of the read that failed.
int read_full(int fd, std::span<std::uint8_t> buffer, std::size_t& count);

}  // namespace host
