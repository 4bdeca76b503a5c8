// What the start-up (start.S) and the C++ pieces of the DOS program hand each other.
#pragma once

#include <cstdint>

extern "C" {

// Set by the start-up, before the zero-filled data is cleared: the top of the memory DOS gave the
// program, which is where its stack begins.
extern std::uint16_t dos_memory_top;

// Called by the start-up once the data is cleared: runs the static constructors and fills dos_argc
// and dos_argv, which the start-up hands to main.
void dos_prepare();
extern int dos_argc;
extern char** dos_argv;

void dos_run_constructors();

}  // extern "C"
