// The one hand-out of file passes, for the checkers' patterns and the walk of trees: each pass runs
// here and now, or on a worker with its result printed in its turn; a drain prints what is still due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "engine/pass.h"
#include "engine/pass_result.h"
#include "engine/read_ahead.h"

// Where the passes of a run are read: the main thread's read buffer, and the workers, if any.
struct Passes {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  ReadAhead* ahead = nullptr;  // none: one file at a time
};

// About what a pass and its result hold until it is printed: its path (path_bytes long), the
// block's text that shows the path again, the result and the pass's own record (record_bytes).
constexpr std::size_t pass_bytes(std::size_t path_bytes, std::size_t record_bytes) {
  return 2 * path_bytes + sizeof(PassResult) + record_bytes;
}

// Runs pass(reader) for the next item, a file whose search found size bytes (0: not known) under a
// path about path_bytes long; print(result) shows its result, here and now or in its turn, and
// gives false once nothing more can be shown.
template <class Pass, class Print>
void hand_out(const Passes& passes, Pass&& pass, [[maybe_unused]] std::size_t path_bytes,
              [[maybe_unused]] std::uint64_t size, Print&& print) {
#if defined(FENSUM_READS_AHEAD)
  if (passes.ahead != nullptr && workers_at_hand(*passes.ahead)) {
    const std::size_t bytes = pass_bytes(path_bytes, sizeof(std::decay_t<Pass>));
    read_ahead(*passes.ahead, std::forward<Pass>(pass), bytes, size, passes.buffer, print);
    return;
  }
#endif
  Reader here{passes.buffer};
  PassResult result = pass(here);
  print(result);
}

// Prints every result still due, in order: no pass is left when it returns.
template <class Print>
void drain([[maybe_unused]] const Passes& passes, [[maybe_unused]] Print&& print) {
#if defined(FENSUM_READS_AHEAD)
  if (passes.ahead != nullptr) finish_read_ahead(*passes.ahead, passes.buffer, print);
#endif
}
