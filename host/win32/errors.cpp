/*
 * Translates a Win32 error number to the host's own error by searching a small constant table from
 * the top, with success settled before the search and a number that has no row falling through to
 * Error::other.
 */
#include "host/win32/errors.h"

#include <windows.h>

namespace host::win32 {

namespace {

struct Row {
  std::uint32_t win32_error;
  Error error;
};
// A name the file system refuses names no file; a path it refuses names no directory.
constexpr Row ROWS[] = {
    {ERROR_FILE_NOT_FOUND, Error::not_found},
    {ERROR_INVALID_NAME, Error::not_found},
    {ERROR_PATH_NOT_FOUND, Error::path_not_found},
    {ERROR_BAD_PATHNAME, Error::path_not_found},
    {ERROR_FILENAME_EXCED_RANGE, Error::path_not_found},
    {ERROR_INVALID_DRIVE, Error::invalid_drive},
    {ERROR_TOO_MANY_OPEN_FILES, Error::too_many_open_files},
    {ERROR_ACCESS_DENIED, Error::access_denied},
    {ERROR_SHARING_VIOLATION, Error::sharing_violation},
    {ERROR_LOCK_VIOLATION, Error::sharing_violation},
    {ERROR_NOT_ENOUGH_MEMORY, Error::no_memory},
    {ERROR_OUTOFMEMORY, Error::no_memory},
    {ERROR_READ_FAULT, Error::read_fault},
};

}  // namespace

Error error_of(std::uint32_t win32_error) {
  // Success has no row, so without this test it would leave the search as Error::other.
  if (win32_error == ERROR_SUCCESS) return Error::none;
  for (const Row& row : ROWS)
    if (row.win32_error == win32_error) return row.error;
  return Error::other;
}

}  // namespace host::win32
