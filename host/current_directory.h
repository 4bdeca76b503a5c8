// The current directory as the host reports it.
#pragma once

#include <string>

namespace host {

// The absolute path of the current directory ("/" at the root). Returns 0, or an errno when the host
// cannot give it (the directory was removed, or its path is longer than the host reports).
int current_directory(std::string& out);

}  // namespace host
