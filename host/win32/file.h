// Opening and reading the files the checker reports, through the Win32 file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/win32/handle.h"

namespace host::win32 {

// What an open lets other processes do with the file while it is open; an open fails with
// ERROR_SHARING_VIOLATION (32) when a process that holds the file already excludes what it asks,
// or holds it with access that the open would exclude.
enum class Share {
  deny_read_write,  // nothing: no one else may open the file, and no one may hold it open
  compatibility,    // read and write, as DOS's compatibility mode shares on Windows
};

// Opens the existing file that path names for reading only; never creates anything. Anything that
// is not a file on a disk once open (a device, a pipe) is refused with ERROR_ACCESS_DENIED (5).
// Returns 0 or the Win32 error.
std::uint32_t open_file(std::string_view path, Share share, UniqueHandle& out);

// Reads until buffer is full or the file ends. count is what was delivered; fewer than buffer.size()
// bytes with result 0 means the end of the file. Returns 0 or the Win32 error of the read that failed.
std::uint32_t read_full(void* file, std::span<std::uint8_t> buffer, std::size_t& count);

struct FileInfo {
  std::uint64_t size = 0;
  std::uint64_t last_write = 0;  // FILETIME: 100 ns since 1601, UTC
};
// Status of an open file. Returns 0 or the Win32 error.
std::uint32_t file_info(void* file, FileInfo& info);

}  // namespace host::win32
