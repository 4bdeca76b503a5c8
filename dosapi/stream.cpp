// The stream open, read and close, the current directory text, and host errors as DOS codes.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "dosapi/directory.h"
#include "dosapi/dos.h"
#include "dosapi/errors.h"
#include "host/current_directory.h"
#include "host/file.h"

namespace dos {

Error directory_error(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // A missing component, a component that is no directory, an overlong name and a loop of links
    // all come out as one code.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
  }
}

Error file_error(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOENT:
    case ENAMETOOLONG: return ERROR_FILE_NOT_FOUND;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    default: return ERROR_ACCESS_DENIED;
  }
}

Error current_directory(std::string& text) { return host::current_directory(text) == 0 ? 0 : ERROR_PATH_NOT_FOUND; }

Error stream_open(std::string_view path, std::string_view mode, Stream& stream) {
  if (mode != "rb") return ERROR_INVALID_ACCESS;
  host::UniqueFd fd;
  bool in_directory = false;
  // The step that failed picks the table: ENOENT is path not found when in_directory is set, else
  // file not found. Either way stream keeps what it held.
  if (const int error = host::open_file(path, host::Share::compatibility, fd, host_names_for, in_directory))
    return in_directory ? directory_error(error) : file_error(error);
  stream = Stream{std::move(fd), false};
  return 0;
}

std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream) {
  if (item_size == 0 || count == 0) return 0;
  // Dividing the buffer's size, not multiplying count, keeps a huge count from overflowing: 100
  // bytes, items of 32 and a count of 5 give 3 items, 96 bytes.
  const std::size_t items = std::min(count, buffer.size() / item_size);
  std::size_t delivered = 0;
  // A failure marks the stream until it is opened again; later reads don't clear it.
  if (host::read_full(stream.file.get(), buffer.first(items * item_size), delivered) != 0) stream.error = true;
  // Rounds down, so 70 bytes of 32-byte items count as 2.
  return delivered / item_size;
}

// Leaves stream.error as it was.
void stream_close(Stream& stream) { stream.file.reset(); }

}  // namespace dos
