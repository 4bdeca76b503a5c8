// A directory as Windows listings and opens hold it: the text that named it, since the Win32
// services open files by path, not below an open directory.
#pragma once

#include <string>

namespace host {

struct Directory {
  std::string path;  // a path's directory part: empty, or ending in '\', '/' or a drive's colon
};

}  // namespace host
