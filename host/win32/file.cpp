#include "host/win32/file.h"

#include <windows.h>

#include <algorithm>

#include "host/win32/wide.h"

namespace host::win32 {

std::uint32_t open_file(std::string_view path, Share share, UniqueHandle& out) {
  const DWORD share_mode = share == Share::deny_read_write ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  UniqueHandle file(CreateFileW(service_path(path).c_str(), GENERIC_READ, share_mode, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return GetLastError();
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
  out = std::move(file);
  return 0;
}

std::uint32_t read_full(void* file, std::span<std::uint8_t> buffer, std::size_t& count) {
  count = 0;
  while (count < buffer.size()) {
    const auto request = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - count, 1u << 30));
    DWORD delivered = 0;
    if (!ReadFile(file, buffer.data() + count, request, &delivered, nullptr)) return GetLastError();
    if (delivered == 0) break;
    count += delivered;
  }
  return 0;
}

std::uint32_t file_info(void* file, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION status;
  if (!GetFileInformationByHandle(file, &status)) return GetLastError();
  info.size = (static_cast<std::uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
  info.last_write =
      (static_cast<std::uint64_t>(status.ftLastWriteTime.dwHighDateTime) << 32) | status.ftLastWriteTime.dwLowDateTime;
  return 0;
}

}  // namespace host::win32
