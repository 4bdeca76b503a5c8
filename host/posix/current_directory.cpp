#include "host/current_directory.h"

#include <cerrno>
#include <vector>

#include "host/posix/errors.h"
#include "host/sys.h"

namespace host {

Error current_directory(std::string& out) {
  for (std::size_t size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    if (sys::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // A path that does not begin at the root is not one we can qualify a name with.
      if (buffer[0] != '/') return Error::not_found;
      out.assign(buffer.data());
      return Error::none;
    }
    if (errno != ERANGE || size >= (1u << 20)) return error_of(errno);
  }
}

Error current_drive(unsigned& drive) {
  drive = 3;
  return Error::none;
}

Error current_directory_of(unsigned /*drive*/, std::string& out) {
  std::string path;
  if (const Error error = current_directory(path); error != Error::none) return error;
  out = path.substr(1);
  return Error::none;
}

}  // namespace host
