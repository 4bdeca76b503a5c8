// What a host call failed with, told alike on every host. Each host maps its own numbers (errno,
// Win32 errors) onto these in one table of its own; the platform layers map these onto theirs.
#pragma once

#include <cstdint>

namespace host {

enum class Error : std::uint8_t {
  none = 0,
  not_found,            // no such file, or no such entry where a directory was looked for
  path_not_found,       // a component of the path is not a directory, or the path is malformed
  name_too_long,        // a component or the path is longer than the host takes
  link_loop,            // too many symbolic links
  too_many_open_files,  // no descriptor or handle left
  access_denied,        // permission denied, or not a regular file
  sharing_violation,    // another process's lock or share mode excludes the open
  no_memory,
  read_fault,     // the device failed
  would_block,    // the call would have had to wait
  invalid_drive,  // a current directory without a drive letter, on a host with drives
  other,
};

}  // namespace host
