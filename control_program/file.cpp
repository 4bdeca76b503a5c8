// DosOpen, DosQueryFileInfo, DosRead, DosClose over the host's files.
#include <algorithm>
#include <memory>

#include "control_program/doscalls.h"
#include "control_program/errors.h"
#include "host/file.h"

namespace {

// DosOpen opens only an existing file, for reading, with no attributes or extended attributes,
// denying others reading and writing or nothing.
APIRET check_open(ULONG open_flags, ULONG open_mode, ULONG attribute, const void* eas, host::Share& share) {
  // Access is the low three bits of open_mode and sharing is bits 4 to 6, so each is tested alone;
  // bits outside both masks are ignored.
  constexpr ULONG ACCESS_MASK = 0x0007, SHARE_MASK = 0x0070;
  if ((open_flags & OPEN_ACTION_OPEN_IF_EXISTS) == 0 || (open_mode & ACCESS_MASK) != OPEN_ACCESS_READONLY ||
      attribute != FILE_NORMAL || eas != nullptr)
    return ERROR_INVALID_PARAMETER;
  switch (open_mode & SHARE_MASK) {
    case OPEN_SHARE_DENYREADWRITE: share = host::Share::deny_read_write; return NO_ERROR;
    case OPEN_SHARE_DENYNONE: share = host::Share::compatibility; return NO_ERROR;
    // OPEN_SHARE_DENYWRITE ends here too, and so does a mode with no sharing bits: the caller has
    // to name one of the two above.
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG /*size*/, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas) {
  host::Share share = host::Share::deny_read_write;
  if (const APIRET invalid = check_open(open_flags, open_mode, attribute, eas, share)) return invalid;
  auto opened = std::make_unique<host::File>();
  const host::Listing* listing = nullptr;
  const host::Entry* entry = found_entry(name, listing);
  // listing is set only when an entry was found, so it is read only on that branch; any other name
  // is opened by its path.
  const host::Error error =
      entry != nullptr ? host::open_entry(*listing, *entry, share, *opened) : host::open_file(name, share, *opened);
  // On failure file and action stay as the caller had them, and opened frees the host::File.
  if (error != host::Error::none) return result_of(error);
  // The handle is the open file itself, with what its open found, until DosClose.
  file = reinterpret_cast<HFILE>(opened.release());
  action = 1;  // the file existed and was opened
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info) {
  if (level != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
  host::Status status;
  if (const host::Error error = host::file_status(host_file(file), status); error != host::Error::none)
    return result_of(error);
  // Creation and last access dates and the attributes stay zero, and the allocated size is given
  // as the plain file size.
  info = FILESTATUS3{};
  info.fdateLastWrite = status.stamp.date;
  info.ftimeLastWrite = status.stamp.time;
  info.cbFile = status.size;
  info.cbFileAlloc = status.size;
  return NO_ERROR;
}

APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual) {
  std::size_t count = 0;
  // The smaller of length and the buffer counts: a length of 4096 with a buffer of 1000 bytes asks
  // for 1000. The count therefore fits a ULONG, and it is handed on even when the read failed.
  const host::Error error =
      host::read_full(host_file(file), buffer.first(std::min<std::size_t>(length, buffer.size())), count);
  actual = static_cast<ULONG>(count);
  return error == host::Error::none ? NO_ERROR : ERROR_READ_FAULT;
}

APIRET DosClose(HFILE file) {
  // Takes back the ownership DosOpen gave away, so the host::File is deleted even when closing
  // fails; the handle must not be used again.
  const std::unique_ptr<host::File> opened(&host_file(file));
  return host::close_handle(opened->release()) == host::Error::none ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// Nothing is checked here: file must come from DosOpen and not be closed yet.
host::File& host_file(HFILE file) { return *reinterpret_cast<host::File*>(file); }
