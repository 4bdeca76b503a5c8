#include "host/file.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "host/names.h"
#include "host/win32/errors.h"
#include "host/win32/stamp.h"
#include "host/win32/wide.h"

namespace host {

namespace {
HANDLE handle_of(Handle file) { return reinterpret_cast<HANDLE>(file); }
}  // namespace

Error close_handle(Handle handle) {
  return CloseHandle(handle_of(handle)) ? Error::none : win32::error_of(GetLastError());
}

namespace {

Error open_path(std::string_view path, Share share, File& out) {
  const DWORD share_mode = share == Share::deny_read_write ? 0
                           : share == Share::deny_write    ? FILE_SHARE_READ
                                                           : FILE_SHARE_READ | FILE_SHARE_WRITE;
  File file(
      reinterpret_cast<Handle>(CreateFileW(win32::service_path(path).c_str(), GENERIC_READ, share_mode, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
  if (!file) return win32::error_of(GetLastError());
  // Anything but a file on a disk (a device, a pipe) is refused.
  if (GetFileType(handle_of(file.get())) != FILE_TYPE_DISK) return Error::access_denied;
  out = std::move(file);
  return Error::none;
}

}  // namespace

Error open_file(std::string_view path, Share share, File& out, Lookup lookup, bool& in_directory) {
  in_directory = false;
  const Error error = open_path(path, share, out);
  if (error != Error::path_not_found) return error;
  // No directory of that name as spelt: the one open_directory finds with lookup.
  const PathParts parts = split_path(path);
  Directory directory;
  if (const Error found = open_directory(parts.directory, directory, lookup); found != Error::none) {
    in_directory = true;
    return found;
  }
  return open_path(directory.path + std::string(parts.name), share, out);
}

Error open_entry(const Listing& listing, const Entry& entry, Share share, File& out) {
  return open_path(listing.directory.path + entry.name, share, out);
}

namespace {

// Reads until buffer is full or the file ends, at offset where one is given, else from the file's
// position; count is what was delivered.
Error fill(Handle file, std::span<std::uint8_t> buffer, std::size_t& count, std::optional<std::uint64_t> offset) {
  count = 0;
  while (count < buffer.size()) {
    const auto request = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - count, 1u << 30));
    OVERLAPPED position{};
    if (offset) {
      const std::uint64_t at = *offset + count;
      position.Offset = static_cast<DWORD>(at);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
    }
    DWORD delivered = 0;
    if (!ReadFile(handle_of(file), buffer.data() + count, request, &delivered, offset ? &position : nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;  // a read at an offset past the end
      return win32::error_of(error);
    }
    if (delivered == 0) break;
    count += delivered;
  }
  return Error::none;
}

}  // namespace

Error read_full(File& file, std::span<std::uint8_t> buffer, std::size_t& count) {
  const Error error = fill(file.get(), buffer, count, std::nullopt);
  file.opened().position += count;
  return error;
}

// Windows cannot tell whether a read would wait for the disk: a read without waiting always gives
// would_block, so that a large file is read front to back, as the rest of one partly cached is.
Error read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t& count,
              bool without_waiting, std::uint64_t /*size*/) {
  count = 0;
  if (without_waiting) return Error::would_block;
  return fill(file, buffer, count, offset);
}

// The open asked for sequential reading (FILE_FLAG_SEQUENTIAL_SCAN), which makes the cache read ahead.
void will_read_in_order(Handle /*file*/) {}

// The open keeps no status here: every query asks the system.
std::uint64_t opened_size(const File& /*file*/) { return 0; }

// A handle serves every thread of the process.
Handle handle_here(Handle file) { return file; }
void release_handle_here(Handle /*file*/, Handle /*here*/) {}

Error file_status(File& file, Status& status) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_of(file.get()), &info)) return win32::error_of(GetLastError());
  status.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.stamp = win32::pack_local_time((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  return Error::none;
}

bool is_standard_output(const File& file) {
  struct Identity {
    bool regular = false;
    DWORD volume = 0, index_high = 0, index_low = 0;
  };
  static const Identity output = [] {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info))
      return Identity{};
    return Identity{true, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  }();
  if (!output.regular) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle_of(file.get()), &info) && info.dwVolumeSerialNumber == output.volume &&
         info.nFileIndexHigh == output.index_high && info.nFileIndexLow == output.index_low;
}

void forget_opened(File& file) { file.opened() = OpenStatus{}; }

}  // namespace host
