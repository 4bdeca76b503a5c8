// What the freestanding C library (libc.cpp) and C++ run time (runtime.cpp) of the DOS and OS/2
// programs need from the system they run on; each program's start-up and system calls supply it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freestanding {

// Writes count bytes to handle (1 standard output, 2 standard error); false, with error set to an
// errno value, when they could not all be written (a short write is a full disk).
bool write_handle(std::uint32_t handle, const char* bytes, std::size_t count, int& error);

// Ends the process with status, without writing anything out.
[[noreturn]] void end_process(int status);

// The memory the heap takes, [start, end): asked for once, at the first allocation. An empty range
// leaves every allocation failing.
void heap_memory(char*& start, char*& end);

}  // namespace freestanding

extern "C" {
// Runs the static constructors, in order; the start-up calls it before main.
void run_static_constructors();
}
