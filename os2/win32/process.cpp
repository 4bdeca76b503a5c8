// The current disk and directory from the Win32 current directory, and the end of the process.
#include <cstdlib>

#include "host/win32/current_directory.h"
#include "os2/doscalls.h"

namespace {

constexpr APIRET ERROR_INVALID_DRIVE = 15;

// The drive number of a path that begins with a drive letter and a colon, else 0.
ULONG drive_of(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char letter = path[0];
  if (letter >= 'A' && letter <= 'Z') return static_cast<ULONG>(letter - 'A' + 1);
  if (letter >= 'a' && letter <= 'z') return static_cast<ULONG>(letter - 'a' + 1);
  return 0;
}

}  // namespace

APIRET DosQueryCurrentDisk(ULONG& disk, ULONG& logical_map) {
  std::string path;
  if (const APIRET error = host::win32::current_directory(path)) return error;
  disk = drive_of(path);
  if (disk == 0) return ERROR_INVALID_DRIVE;
  logical_map = 1u << (disk - 1);
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disk, std::string& directory) {
  std::string path;
  if (const APIRET error = host::win32::current_directory(path)) return error;
  if (drive_of(path) != disk)
    if (const APIRET error = host::win32::current_directory_of(disk, path)) return error;
  if (drive_of(path) != disk || path.size() < 3 || path[2] != '\\') return ERROR_INVALID_DRIVE;
  const std::size_t end = path.find_last_not_of('\\');
  directory = end < 3 ? std::string() : path.substr(3, end - 2);
  return NO_ERROR;
}

void DosExit(ULONG /*action*/, ULONG result) { std::exit(static_cast<int>(result)); }
