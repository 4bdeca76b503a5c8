// DosOpen, DosQueryFileInfo, DosRead, DosClose over the Win32 file services.
#include <algorithm>

#include "host/win32/file.h"
#include "host/win32/stamp.h"
#include "os2/doscalls.h"
#include "os2/records.h"

namespace {
// An HFILE holds the Win32 handle value itself, so a cast is enough and no table of open files is
// kept.
void* handle_of(HFILE file) { return reinterpret_cast<void*>(file); }
}  // namespace

APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG /*size*/, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas) {
  bool deny_all = false;
  // Arguments are checked before the host is called, so a refused combination opens nothing and
  // leaves file and action untouched.
  if (const APIRET invalid = check_open(open_flags, open_mode, attribute, eas, deny_all)) return invalid;
  const host::win32::Share share = deny_all ? host::win32::Share::deny_read_write : host::win32::Share::compatibility;
  host::win32::UniqueHandle handle;
  if (const APIRET error = host::win32::open_file(name, share, handle)) return error;
  // release() hands ownership to the caller; without it the handle would be closed on return.
  // DosClose takes it back.
  file = reinterpret_cast<HFILE>(handle.release());
  action = 1;  // the file existed and was opened
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info) {
  if (level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  host::win32::FileInfo host_info;
  if (const APIRET error = host::win32::file_info(handle_of(file), host_info)) return error;
  info = file_status(host::win32::pack_local_time(host_info.last_write), host_info.size);
  return NO_ERROR;
}

APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual) {
  std::size_t count = 0;
  // The smaller bound wins: a length of 512 with a 100-byte buffer asks for 100 bytes.
  const APIRET error =
      host::win32::read_full(handle_of(file), buffer.first(std::min<std::size_t>(length, buffer.size())), count);
  // Set before the error is looked at, so the caller gets the count on failure too.
  actual = static_cast<ULONG>(count);
  return error == NO_ERROR ? NO_ERROR : ERROR_READ_FAULT;
}

APIRET DosClose(HFILE file) {
  // Owns the handle again, so it is closed on leaving the function, after the result is chosen.
  host::win32::UniqueHandle closing(handle_of(file));
  return closing ? NO_ERROR : ERROR_INVALID_HANDLE;
}
