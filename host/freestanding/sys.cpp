// The read buffer, from the heap of the freestanding C library.
#include "host/sys.h"

#include <new>

namespace host::sys {

std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

}  // namespace host::sys
