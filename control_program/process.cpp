// The current disk and directory, the end of the process, and the host's errors as results.
#include <cstdlib>

#include "control_program/doscalls.h"
#include "control_program/errors.h"
#include "host/current_directory.h"

APIRET DosQueryCurrentDisk(ULONG& disk, ULONG& logical_map) {
  unsigned drive = 0;
  // The drive goes into a local first, so a failure returns with both of the caller's outputs
  // untouched.
  if (const host::Error error = host::current_drive(drive); error != host::Error::none) return result_of(error);
  disk = drive;
  // Only the current drive's bit is set, with drive 1 as bit 0: drive 3 gives 1u << 2, which is 4.
  // The number must be at least 1 for the shift to be valid.
  logical_map = 1u << (disk - 1);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disk, std::string& directory) {
  if (const host::Error error = host::current_directory_of(disk, directory); error != host::Error::none)
    return result_of(error);
  return NO_ERROR;
}

// The action is ignored. Static destructors and atexit handlers run, but the callers' local
// objects are not destroyed.
void DosExit(ULONG /*action*/, ULONG result) { std::exit(static_cast<int>(result)); }

namespace {

struct Row {
  host::Error error;
  APIRET result;
};
constexpr Row RESULTS[] = {
    {host::Error::none, NO_ERROR},
    {host::Error::not_found, ERROR_FILE_NOT_FOUND},
    {host::Error::path_not_found, ERROR_PATH_NOT_FOUND},
    {host::Error::name_too_long, ERROR_FILENAME_EXCED_RANGE},
    {host::Error::too_many_open_files, ERROR_TOO_MANY_OPEN_FILES},
    {host::Error::sharing_violation, ERROR_SHARING_VIOLATION},
    {host::Error::no_memory, ERROR_NOT_ENOUGH_MEMORY},
    {host::Error::read_fault, ERROR_READ_FAULT},
    {host::Error::invalid_drive, ERROR_INVALID_DRIVE},
};

}  // namespace

// Takes the first row that holds the error; one without a row comes back as ERROR_ACCESS_DENIED,
// so a new host error needs a row to be told apart.
APIRET result_of(host::Error error) {
  for (const Row& row : RESULTS)
    if (row.error == error) return row.result;
  return ERROR_ACCESS_DENIED;
}
