// A directory as Windows listings and opens hold it: the text that named it, since the Win32
// services open files by path, not below an open directory, and a handle that keeps it from being
// renamed or removed while a search holds it.
#pragma once

#include <memory>
#include <string>

namespace host {

struct Directory {
  std::string path;            // a path's directory part: empty, or ending in '\', '/' or a drive's colon
  std::shared_ptr<void> kept;  // the directory open, sharing reading and writing but not deleting
};

}  // namespace host
