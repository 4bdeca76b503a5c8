// The stream open, read and close, the current directory text, and host errors as DOS codes.
#include <algorithm>

#include "host/current_directory.h"
#include "host/file.h"
#include "int21/directory.h"
#include "int21/dos.h"
#include "int21/errors.h"

namespace dos {

namespace {

struct Row {
  host::Error error;
  Error file, directory;  // the code for a failure of the file itself, and of its directory
};
// A host error without a row becomes ERROR_ACCESS_DENIED in both columns, so a row is needed just
// where another code is wanted for the file or its directory.
constexpr Row CODES[] = {
    {host::Error::not_found, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {host::Error::path_not_found, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {host::Error::name_too_long, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {host::Error::link_loop, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND},
    {host::Error::too_many_open_files, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES},
    {host::Error::sharing_violation, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED},
};

const Row* row_of(host::Error error) {
  for (const Row& row : CODES)
    if (row.error == error) return &row;
  return nullptr;
}

}  // namespace

// For a failure on the way to the file: not_found, which is ERROR_FILE_NOT_FOUND for the file
// itself, is ERROR_PATH_NOT_FOUND here.
Error directory_error(host::Error error) {
  const Row* row = row_of(error);
  return row != nullptr ? row->directory : ERROR_ACCESS_DENIED;
}

Error file_error(host::Error error) {
  const Row* row = row_of(error);
  return row != nullptr ? row->file : ERROR_ACCESS_DENIED;
}

Error current_directory(std::string& text) {
  return host::current_directory(text) == host::Error::none ? 0 : ERROR_PATH_NOT_FOUND;
}

Error stream_open(std::string_view path, std::string_view mode, Stream& stream) {
  if (mode != "rb") return ERROR_INVALID_ACCESS;
  host::File file;
  bool through_search = false, in_directory = false;
  // The names of a search are tried first. When through_search comes back true its outcome stands,
  // even a failure, and the path is not looked up again; in_directory then stays false and the
  // error is read as the file's own.
  host::Error error = open_found(path, host::Share::compatibility, file, through_search);
  if (!through_search) error = host::open_file(path, host::Share::compatibility, file, host_names_for, in_directory);
  if (error != host::Error::none) return in_directory ? directory_error(error) : file_error(error);
  // Reached after a successful open alone, so a failed one leaves the caller's stream as it was.
  stream = Stream{std::move(file), false};
  return 0;
}

std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream) {
  if (item_size == 0 || count == 0) return 0;
  // Whole items only: a 10-byte buffer takes two items of 4 bytes, and 8 bytes are asked for.
  const std::size_t items = std::min(count, buffer.size() / item_size);
  std::size_t delivered = 0;
  // A failed read sets the flag but still reports the whole items delivered before it.
  if (host::read_full(stream.file, buffer.first(items * item_size), delivered) != host::Error::none)
    stream.error = true;
  return delivered / item_size;
}

void stream_close(Stream& stream) { stream.file.reset(); }

Error stream_stamp(Stream& stream, std::uint16_t& date, std::uint16_t& time, std::uint64_t& size) {
  host::Status status;
  // On failure date, time and size keep the values the caller had in them.
  if (const host::Error error = host::file_status(stream.file, status); error != host::Error::none)
    return file_error(error);
  date = status.stamp.date;
  time = status.stamp.time;
  size = status.size;
  return 0;
}

}  // namespace dos
