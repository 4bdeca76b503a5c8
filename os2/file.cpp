// DosOpen, DosQueryFileInfo, DosRead, DosClose over the host's descriptors.
#include <unistd.h>

#include <algorithm>

#include "host/directory.h"
#include "host/file.h"
#include "host/stamp.h"
#include "os2/doscalls.h"
#include "os2/errors.h"
#include "os2/records.h"

APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG /*size*/, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas) {
  bool deny_all = false;
  if (const APIRET invalid = check_open(open_flags, open_mode, attribute, eas, deny_all)) return invalid;
  host::UniqueFd fd;
  const host::Share share = deny_all ? host::Share::deny_read_write : host::Share::compatibility;
  if (const int error = host::open_file(name, share, fd)) return result_of_errno(error);
  // Ownership passes to the caller here, until DosClose: without the release, fd would close the
  // descriptor on return. A failed open returns earlier and leaves file and action untouched.
  file = static_cast<HFILE>(fd.release());
  action = 1;  // the file existed and was opened
  return NO_ERROR;
}

// Only the FIL_STANDARD record is served, and info keeps its old contents on any failure.
APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info) {
  if (level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  host::FileInfo host_info;
  if (const int error = host::descriptor_info(static_cast<int>(file), host_info)) return result_of_errno(error);
  info = file_status(host::pack_local_time(host_info.last_write), host_info.size);
  return NO_ERROR;
}

APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual) {
  std::size_t count = 0;
  // The length is held to the buffer's size, since span::first must not be asked for more than the
  // span has: a length of 40000 with room for 32768 asks for 32768.
  const int error =
      host::read_full(static_cast<int>(file), buffer.first(std::min<std::size_t>(length, buffer.size())), count);
  // Set before the error is looked at, so actual is written when the read fails too.
  actual = static_cast<ULONG>(count);
  return error == 0 ? NO_ERROR : ERROR_READ_FAULT;
}

APIRET DosClose(HFILE file) { return ::close(static_cast<int>(file)) == 0 ? NO_ERROR : ERROR_INVALID_HANDLE; }
