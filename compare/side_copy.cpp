/*
 * Bytes go to copy.held until copy_side_to_file makes the file, and from then on straight to it.
 * side_copy_again writes to the file unconditionally, so copy_side_to_file must have made it
 * first.
 */
#include "compare/side_copy.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/temp_file.h"

namespace {

[[noreturn]] void fail(const SideCopy& copy, std::string_view doing) {
  // Saved first, since building the message may change errno.
  const int error = errno;
  throw SpillFailure("can't " + std::string(doing) + " a temporary file in " + copy.directory + ": " +
                     (error != 0 ? std::strerror(error) : "unknown error"));
}

void write(SideCopy& copy, std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), copy.file.get()) != bytes.size()) fail(copy, "write");
}

}  // namespace

void start_side_copy(SideCopy& copy, const std::string& directory, std::string_view first) {
  copy.on = true;
  copy.directory = directory;
  copy.held.assign(first);
  copy.file.reset();
}

void keep_side_bytes(SideCopy& copy, std::string_view bytes) {
  if (!copy.on) return;
  if (copy.file)
    write(copy, bytes);
  else
    copy.held.append(bytes);
}

bool copy_side_to_file(SideCopy& copy) {
  if (!copy.on || copy.file) return true;
  copy.file.reset(host::open_temporary_file(copy.directory));
  if (!copy.file) return false;
  // What was held goes first, so that the file keeps the stream's order.
  write(copy, copy.held);
  // The swap gives the memory back, where clear() may keep the capacity.
  std::string().swap(copy.held);
  return true;
}

void drop_side_copy(SideCopy& copy) {
  copy.on = false;
  copy.file.reset();
  std::string().swap(copy.held);
}

std::FILE* side_copy_again(SideCopy& copy, std::FILE* stream) {
  std::vector<char> buffer(std::size_t{1} << 16);
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0) write(copy, {buffer.data(), count});
  if (std::ferror(stream)) return nullptr;
  errno = 0;
  // Flushed before the seek, so that a failure of buffered writes is reported as one of writing.
  if (std::fflush(copy.file.get()) != 0) fail(copy, "write");
  if (host::seek_temporary_file(copy.file.get(), 0) != 0) fail(copy, "read");
  copy.on = false;
  // The caller now owns the file and must close it.
  return copy.file.release();
}
