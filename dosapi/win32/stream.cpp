// The stream open, read and close over the Win32 file services, the current directory text, and
// Win32 errors as DOS codes.
#include <algorithm>

#include "dosapi/dos.h"
#include "dosapi/win32/errors.h"
#include "host/win32/current_directory.h"
#include "host/win32/file.h"

namespace dos {

// The first group passes through with its number unchanged. Code 33 becomes 32, so callers see
// locked bytes and a refused share as one error.
Error error_of(std::uint32_t win32_error) {
  constexpr std::uint32_t LOCK_VIOLATION = 33, INVALID_NAME = 123, BAD_PATHNAME = 161, FILENAME_EXCED_RANGE = 206;
  switch (win32_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return static_cast<Error>(win32_error);
    case LOCK_VIOLATION: return ERROR_SHARING_VIOLATION;
    case INVALID_NAME: return ERROR_FILE_NOT_FOUND;
    case BAD_PATHNAME:
    case FILENAME_EXCED_RANGE: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
  }
}

// text is assigned only on success; a failure leaves the caller's string as it was.
Error current_directory(std::string& text) {
  std::string path;
  if (host::win32::current_directory(path) != 0) return ERROR_PATH_NOT_FOUND;
  const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!drive) return ERROR_PATH_NOT_FOUND;  // a network share has no drive letter to show
  text = std::move(path);
  return 0;
}

// Other modes are refused before the file is touched, and a failed open leaves stream unchanged.
Error stream_open(std::string_view path, std::string_view mode, Stream& stream) {
  if (mode != "rb") return ERROR_INVALID_ACCESS;
  host::win32::UniqueHandle file;
  if (const std::uint32_t error = host::win32::open_file(path, host::win32::Share::compatibility, file))
    return error_of(error);
  stream = Stream{std::move(file), false};
  return 0;
}

// Counts whole items, not bytes: 7 bytes delivered at item size 4 return 1.
std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream) {
  if (item_size == 0 || count == 0) return 0;
  // Limits the request to what the buffer holds: 10 bytes with items of 4 allow 2 items, so 8
  // bytes are read. Item size 0 has returned already, before this division.
  const std::size_t items = std::min(count, buffer.size() / item_size);
  std::size_t delivered = 0;
  // The flag is only ever set here; a later good read does not clear it, but a new open does.
  if (host::win32::read_full(stream.file.get(), buffer.first(items * item_size), delivered) != 0) stream.error = true;
  return delivered / item_size;
}

void stream_close(Stream& stream) { stream.file.reset(); }

}  // namespace dos
