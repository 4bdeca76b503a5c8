// What the start-up (start.S) and the C++ pieces of the DOS program hand each other.
#pragma once

#include <cstdint>

extern "C" {

// Set by the start-up, before the zero-filled data is cleared: the top of the memory DOS gave the
// program, which is where its stack begins.
extern std::uint16_t dos_memory_top;

}  // extern "C"
