// Opening and reading the files the checker reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "host/directory.h"
#include "host/error.h"

namespace host {

// An open file: a descriptor here, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

Error close_handle(Handle handle);

// What the open of a file found, kept with it until its close: its status, which a status query
// answers with so that each file is queried once, and its read position, the bytes read since,
// which tells a read that delivers fewer bytes than asked for whether it has met the end.
struct OpenStatus {
  bool known = false;  // size, modified and identity are the file's, as its open found them
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last-write time, in the host's own count
  std::uint64_t device = 0, inode = 0;
  std::uint64_t position = 0;  // the bytes read from the file since its open
};

// An open file that is closed when it goes out of scope, with what its open found.
class File {
 public:
  File() = default;
  explicit File(Handle handle, OpenStatus opened = {}) : handle_(handle), opened_(opened) {}
  File(File&& other) noexcept
      : handle_(std::exchange(other.handle_, NO_HANDLE)), opened_(std::exchange(other.opened_, OpenStatus{})) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.handle_, NO_HANDLE));
      opened_ = std::exchange(other.opened_, OpenStatus{});
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != NO_HANDLE; }
  Handle release() {
    opened_ = OpenStatus{};
    return std::exchange(handle_, NO_HANDLE);
  }
  void reset(Handle handle = NO_HANDLE) {
    if (handle_ != NO_HANDLE) close_handle(handle_);
    handle_ = handle;
    opened_ = OpenStatus{};
  }
  const OpenStatus& opened() const { return opened_; }
  OpenStatus& opened() { return opened_; }

 private:
  Handle handle_ = NO_HANDLE;
  OpenStatus opened_;
};

// What an open lets other processes do with the file while it is open.
enum class Share {
  // Nothing. Here: a non-blocking exclusive flock and a read lock over the whole file for as long
  // as the file is open; Error::sharing_violation when another process holds any lock on it, a
  // flock or a record lock anywhere in it (where the file system cannot lock, the file is opened
  // without one). On Windows: no sharing at all.
  deny_read_write,
  // Reading only, so that checks of one tree read side by side while a writer is kept out or found.
  // Here: a non-blocking shared flock and a read lock over the whole file for as long as the file is
  // open; Error::sharing_violation while another process holds an exclusive flock or a write lock
  // anywhere in the file. On Windows: FILE_SHARE_READ.
  deny_write,
  // Reading and writing, as DOS's compatibility mode. Here: no lock, but Error::sharing_violation
  // while another process holds an exclusive flock or a write lock anywhere in the file. On
  // Windows: FILE_SHARE_READ | FILE_SHARE_WRITE.
  compatibility,
};

// Opens the entry of listing for reading only, through the listing's directory and under the name
// listed: never creating anything and never waiting (a FIFO or a device is not waited on). One that
// is gone gives Error::not_found; anything that is not a regular file once open is refused with
// Error::access_denied. On Windows the directory is named by its path, as the Win32 services open
// files by path only.
Error open_entry(const Listing& listing, const Entry& entry, Share share, File& out);

// Opens the existing file that path names as open_entry opens an entry. Here the directory part is
// found as open_directory finds it with lookup, the last component as it is spelt, else as the first
// of its alternatives; on Windows the whole path as the system finds it, else the directory part as
// open_directory finds it. in_directory tells whether finding the directory failed.
Error open_file(std::string_view path, Share share, File& out, Lookup lookup, bool& in_directory);
inline Error open_file(std::string_view path, Share share, File& out) {
  bool in_directory = false;
  return open_file(path, share, out, names_ignoring_case, in_directory);
}

// Reads until buffer is full or the file ends, retrying interrupted and partial reads, and moves
// the file's read position on; a read that would have to wait fails with Error::would_block. count
// is what was delivered; fewer than buffer.size() bytes with Error::none means the end of the file.
Error read_full(File& file, std::span<std::uint8_t> buffer, std::size_t& count);

// Reads at offset, without moving the file's position, until buffer is full or the file ends,
// retrying interrupted and partial reads; count is what was delivered. Where without_waiting is
// set, it never waits for a disk: bytes that are not in the host's cache give Error::would_block
// with count those delivered before them, and so does every read on a host that cannot tell
// (Windows, a kernel or file system without RWF_NOWAIT). Fewer than buffer.size() bytes with
// Error::none means the end of the file; so does, as for read_full, a read that falls short at or
// past size, the size its open found (opened_size; 0: not known). Several threads may read one
// file so at once, each through a handle of its own (handle_here).
Error read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count,
              bool without_waiting, std::uint64_t size = 0);

// Tells the host that file is to be read front to back from here on, so that it reads further
// ahead of the reads than it would of itself and keeps the disk busy while a read's bytes are
// folded. A hint: the reads give the same bytes either way. On Windows the open asks for this
// already (FILE_FLAG_SEQUENTIAL_SCAN).
void will_read_in_order(Handle file);

// The size that the open of file found; 0 where it is not known.
std::uint64_t opened_size(const File& file);

// A handle to file, which another thread opened, for the calling thread to read it through: file
// itself where the thread has the process's descriptors, else a copy of it in the thread's own
// table (own_descriptor_table), or NO_HANDLE where none can be had. release_handle_here lets go
// of it.
Handle handle_here(Handle file);
void release_handle_here(Handle file, Handle here);

// The status of an open file: the one its open found, where it is kept, else queried now and kept.
Error file_status(File& file, Status& status);

// Whether file is the one this process's standard output writes to: the same file on the same
// device (volume). Never where standard output is no regular file.
bool is_standard_output(const File& file);

// Tells that file has changed since its open (the run has written to it): what its open found is
// let go of, so that its status is queried anew.
void forget_opened(File& file);

}  // namespace host
