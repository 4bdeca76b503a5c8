// What the host gives a run to work with: processors to read on, descriptors to open files with.
#pragma once

#include <cstddef>

namespace host {

// The processors this process may run on (its affinity mask where the host has one); at least 1.
std::size_t processors();

// The descriptors this process may still open before it reaches its limit; SIZE_MAX where the host
// sets no such limit.
std::size_t spare_descriptors();

}  // namespace host
