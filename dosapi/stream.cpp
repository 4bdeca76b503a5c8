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

namespace {

// The directory of the latest open: a run opens the matches of one directory one after another.
struct LastDirectory {
  std::string text;
  host::UniqueFd fd;
};
LastDirectory last_directory;

int directory_for(std::string_view text, int& dirfd, bool& kept) {
  kept = last_directory.fd && last_directory.text == text;
  if (!kept) {
    host::UniqueFd fd;
    if (const int error = open_dos_directory(text, fd)) return error;
    last_directory.text.assign(text);
    last_directory.fd = std::move(fd);
  }
  dirfd = last_directory.fd.get();
  return 0;
}

// The entry name of dirfd as spelt, else by its 8.3 name or without regard to case.
int open_named(int dirfd, const std::string& name, host::UniqueFd& fd) {
  const int error = host::open_entry(dirfd, name, host::Share::compatibility, fd);
  if (error != ENOENT) return error;
  const std::vector<std::string> host_names = host_names_for(dirfd, name);
  return host_names.empty() ? ENOENT : host::open_entry(dirfd, host_names.front(), host::Share::compatibility, fd);
}

}  // namespace

Error directory_error(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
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
  const std::size_t cut = path.rfind('/');
  const std::string_view directory = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  const std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  host::UniqueFd fd;
  for (;;) {
    int dirfd = -1;
    bool kept = false;
    if (const int error = directory_for(directory, dirfd, kept)) return directory_error(error);
    const int error = open_named(dirfd, name, fd);
    if (error == 0) break;
    // The kept directory may have been replaced since: find it once more before giving up.
    if (error != ENOENT || !kept) return file_error(error);
    last_directory = LastDirectory{};
  }
  stream = Stream{std::move(fd), false};
  return 0;
}

std::size_t stream_read(std::span<std::uint8_t> buffer, std::size_t item_size, std::size_t count, Stream& stream) {
  if (item_size == 0 || count == 0) return 0;
  const std::size_t items = std::min(count, buffer.size() / item_size);
  std::size_t delivered = 0;
  if (host::read_full(stream.fd.get(), buffer.first(items * item_size), delivered) != 0) stream.error = true;
  return delivered / item_size;
}

void stream_close(Stream& stream) { stream.fd.reset(); }

}  // namespace dos
