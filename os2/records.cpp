/*
 * Checks the arguments of an open and builds status and match records from values the caller
 * already has, without asking the host for anything. Fields that are not assigned keep the zeros
 * of the records' own initializers.
 */
#include "os2/records.h"

APIRET check_open(ULONG open_flags, ULONG open_mode, ULONG attribute, const void* eas, bool& deny_all) {
  constexpr ULONG ACCESS_MASK = 0x0007, SHARE_MASK = 0x0070;
  if ((open_flags & OPEN_ACTION_OPEN_IF_EXISTS) == 0 || (open_mode & ACCESS_MASK) != OPEN_ACCESS_READONLY ||
      attribute != FILE_NORMAL || eas != nullptr)
    return ERROR_INVALID_PARAMETER;
  // deny_all is written only for the two accepted share modes; a refusal leaves it unchanged.
  switch (open_mode & SHARE_MASK) {
    case OPEN_SHARE_DENYREADWRITE: deny_all = true; return NO_ERROR;
    case OPEN_SHARE_DENYNONE: deny_all = false; return NO_ERROR;
    default: return ERROR_INVALID_PARAMETER;
  }
}

FILESTATUS3 file_status(host::PackedStamp stamp, std::uint64_t size) {
  FILESTATUS3 status;
  status.fdateLastWrite = stamp.date;
  status.ftimeLastWrite = stamp.time;
  status.cbFile = size;
  // The allocation is reported as the plain size, not rounded up to disk units.
  status.cbFileAlloc = size;
  return status;
}

FILEFINDBUF3 found_file(std::string name, ULONG attributes, host::PackedStamp stamp, std::uint64_t size) {
  FILEFINDBUF3 found;
  found.fdateLastWrite = stamp.date;
  found.ftimeLastWrite = stamp.time;
  found.cbFile = size;
  found.cbFileAlloc = size;
  found.attrFile = attributes;
  found.achName = std::move(name);
  return found;
}
