// DosOpen, DosQueryFileInfo, DosRead, DosClose over the Win32 file services.
#include <algorithm>

#include "host/win32/file.h"
#include "host/win32/stamp.h"
#include "os2/doscalls.h"

namespace {
void* handle_of(HFILE file) { return reinterpret_cast<void*>(file); }
}  // namespace

APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG /*size*/, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas) {
  constexpr ULONG ACCESS_MASK = 0x0007, SHARE_MASK = 0x0070;
  if ((open_flags & OPEN_ACTION_OPEN_IF_EXISTS) == 0 || (open_mode & ACCESS_MASK) != OPEN_ACCESS_READONLY ||
      attribute != FILE_NORMAL || eas != nullptr)
    return ERROR_INVALID_PARAMETER;
  host::win32::Share share;
  switch (open_mode & SHARE_MASK) {
    case OPEN_SHARE_DENYREADWRITE: share = host::win32::Share::deny_read_write; break;
    case OPEN_SHARE_DENYNONE: share = host::win32::Share::compatibility; break;
    default: return ERROR_INVALID_PARAMETER;
  }
  host::win32::UniqueHandle handle;
  if (const APIRET error = host::win32::open_file(name, share, handle)) return error;
  file = reinterpret_cast<HFILE>(handle.release());
  action = 1;  // the file existed and was opened
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info) {
  if (level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  host::win32::FileInfo host_info;
  if (const APIRET error = host::win32::file_info(handle_of(file), host_info)) return error;
  const host::PackedStamp stamp = host::win32::pack_local_time(host_info.last_write);
  info = FILESTATUS3{};
  info.fdateLastWrite = stamp.date;
  info.ftimeLastWrite = stamp.time;
  info.cbFile = host_info.size;
  info.cbFileAlloc = host_info.size;
  return NO_ERROR;
}

APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual) {
  std::size_t count = 0;
  const APIRET error =
      host::win32::read_full(handle_of(file), buffer.first(std::min<std::size_t>(length, buffer.size())), count);
  actual = static_cast<ULONG>(count);
  return error == NO_ERROR ? NO_ERROR : ERROR_READ_FAULT;
}

APIRET DosClose(HFILE file) {
  host::win32::UniqueHandle closing(handle_of(file));
  return closing ? NO_ERROR : ERROR_INVALID_HANDLE;
}
