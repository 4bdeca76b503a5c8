// A full fence between a store and a later load of other atomics. The pool's handshake (a worker
// sets a pass done, then looks whether the main thread sleeps for it; the main thread says it
// sleeps for it, then looks whether it is done) needs each side's store kept before its load. The
// sequentially consistent atomics give that order on the processors themselves, but qemu, which
// runs the same program in the tests of the builds for other processors, keeps a store before a
// later load only for a barrier instruction: so every build takes the fence, one per pass, small
// beside a pass's system calls. ThreadSanitizer's builds, which do not model fences, rely on the
// atomics' order.
#pragma once

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define FENSUM_NO_FENCES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FENSUM_NO_FENCES 1
#endif
#endif

inline void store_before_load() {
#if !defined(FENSUM_NO_FENCES)
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}
