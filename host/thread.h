// Threads on stacks of a size the program chooses, each given back to the host as its thread is
// joined: threads made again and again take no more address space than those that run.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace host {

struct ThreadState;
struct ThreadEnd {
  void operator()(ThreadState* thread) const;  // waits for the thread to end, then frees its stack
};
// A running thread: it is joined, and its stack given back, when this lets go of it.
using Thread = std::unique_ptr<ThreadState, ThreadEnd>;

// Runs body on a new thread with a stack of at least stack_bytes (and, where the host lets the
// program place the stack, an inaccessible page below it); null when there is no memory for the
// stack or the host will make no more threads. An exception that leaves body ends the program.
Thread start_thread(std::size_t stack_bytes, std::function<void()> body);

}  // namespace host
