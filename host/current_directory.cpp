#include "host/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace host {

int current_directory(std::string& out) {
  for (std::size_t size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // A path that does not begin at the root is not one we can qualify a name with.
      if (buffer[0] != '/') return ENOENT;
      out.assign(buffer.data());
      return 0;
    }
    if (errno != ERANGE || size >= (1u << 20)) return errno;
  }
}

}  // namespace host
