#include "host/capacity.h"

#include <windows.h>

#include <cstdint>

namespace host {

std::size_t processors() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// Handles are bounded only by memory.
std::size_t spare_descriptors() { return SIZE_MAX; }

}  // namespace host
