// The current disk and directory, the end of the process, and the host's errors as results.
#include <cerrno>
#include <cstdlib>

#include "host/current_directory.h"
#include "os2/doscalls.h"
#include "os2/errors.h"

APIRET DosQueryCurrentDisk(ULONG& disk, ULONG& logical_map) {
  disk = 3;
  // Drives count from 1, so drive 3 is bit 2 and the map is 4.
  logical_map = 1u << (disk - 1);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG /*disk*/, std::string& directory) {
  std::string path;
  if (const int error = host::current_directory(path)) return result_of_errno(error);
  // Drops the leading slash: /home/data gives home/data, and / gives an empty string. An empty
  // path would make substr throw.
  directory = path.substr(1);
  return NO_ERROR;
}

// std::exit runs static destructors and flushes stdio, but leaves the callers' locals undestroyed.
void DosExit(ULONG /*action*/, ULONG result) { std::exit(static_cast<int>(result)); }

// An errno without a case of its own, EACCES among them, becomes ERROR_ACCESS_DENIED.
APIRET result_of_errno(int error) {
  switch (error) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_READ_FAULT;
    default: return ERROR_ACCESS_DENIED;
  }
}
