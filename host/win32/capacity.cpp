#include "host/capacity.h"

#include <windows.h>

#include <cstdint>

namespace host {

std::size_t processors() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// Not counted here.
std::uint64_t thread_waits() { return 0; }

// Handles are bounded only by memory.
std::size_t spare_descriptors() { return SIZE_MAX; }

// A 64-bit process has terabytes of it.
std::size_t spare_address_space() { return SIZE_MAX; }

void share_one_heap() {}

void own_descriptor_table() {}

void own_credentials() {}

}  // namespace host
