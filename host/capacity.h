// What the host gives a run to work with: processors to read on, descriptors to open files with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The processors this process may run on (its affinity mask where the host has one); at least 1.
std::size_t processors();

// How often the calling thread has given up its processor to wait (for the disk, for a pipe), where
// the host counts it (Linux); elsewhere 0.
std::uint64_t thread_waits();

// The descriptors this process may still open before it reaches its limit; SIZE_MAX where the host
// sets no such limit.
std::size_t spare_descriptors();

// The bytes of address space this process may still map before it reaches its limit (ulimit -v);
// SIZE_MAX where the host sets no such limit, 0 where one is set but what is mapped cannot be told.
std::size_t spare_address_space();

// Gives the calling thread a table of descriptors of its own, where the host lets a thread have one
// and still reach the directories the main thread holds open (Linux); elsewhere nothing. Called by
// each worker as it starts: what it opens and closes then touches no other thread's table. Every
// descriptor it opens is its own, and is closed by it.
void own_descriptor_table();

// Gives the calling thread credentials of its own, the same as the process's, where the host shares
// one set among threads and counts a reference to it for every file opened and closed (Linux): with
// every processor opening and closing at once, the threads contend for that count, where processes
// each have their own. Called by each worker as it starts; elsewhere nothing.
void own_credentials();

// Every thread allocates from the heap the process started with, where the host's allocator would
// give each thread a heap of its own that reserves address space (glibc: 64 MiB each). For a limited
// address space; called before the threads are made.
void share_one_heap();

}  // namespace host
