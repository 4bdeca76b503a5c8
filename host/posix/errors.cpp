#include "host/posix/errors.h"

#include <cerrno>

namespace host {

namespace {

struct Row {
  int errno_value;
  Error error;
};
// EWOULDBLOCK, from a lock that cannot be had, is the one way another process excludes an open.
constexpr Row ROWS[] = {
    {ENOENT, Error::not_found},
    {ENOTDIR, Error::path_not_found},
    {ENAMETOOLONG, Error::name_too_long},
    {ELOOP, Error::link_loop},
    {EMFILE, Error::too_many_open_files},
    {ENFILE, Error::too_many_open_files},
    {EACCES, Error::access_denied},
    {EPERM, Error::access_denied},
    {EWOULDBLOCK, Error::sharing_violation},
    {ENOMEM, Error::no_memory},
    {EIO, Error::read_fault},
};

}  // namespace

Error error_of(int errno_value) {
  if (errno_value == 0) return Error::none;
  for (const Row& row : ROWS)
    if (row.errno_value == errno_value) return row.error;
  return Error::other;
}

}  // namespace host
