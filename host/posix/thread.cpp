#include "host/thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <link.h>
#endif

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace host {

// The thread's stack is a mapping of its own, not one the C library makes and keeps for the next
// thread after this one ends: it is unmapped once the thread has been joined.
struct ThreadState {
  std::function<void()> body;
  void* mapping = MAP_FAILED;  // the guard page, then the stack
  std::size_t mapped = 0;
  pthread_t id{};

  ThreadState() = default;
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;
  ~ThreadState() {
    if (mapping != MAP_FAILED) ::munmap(mapping, mapped);
  }
};

namespace {

void* run(void* state) noexcept {
  static_cast<ThreadState*>(state)->body();
  return nullptr;
}

// The room the C library takes at the top of a stack that the program gives a thread: its thread
// record, its reserve of thread-local storage for libraries loaded later, and every loaded module's
// thread-local storage (a sanitizer's runtime has most of a megabyte).
std::size_t library_room() {
  constexpr std::size_t RECORD_AND_RESERVE = 16u << 10;
  std::size_t bytes = RECORD_AND_RESERVE;
#if defined(__GLIBC__)
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_TLS) continue;
          const std::size_t align = header.p_align > 0 ? header.p_align : 1;
          *static_cast<std::size_t*>(data) += (header.p_memsz + align - 1) / align * align;
        }
        return 0;
      },
      &bytes);
#endif
  return bytes;
}

#if defined(MAP_STACK)
constexpr int STACK_MAPPING = MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK;
#else
constexpr int STACK_MAPPING = MAP_PRIVATE | MAP_ANONYMOUS;
#endif

}  // namespace

Thread start_thread(std::size_t stack_bytes, std::function<void()> body) {
  std::unique_ptr<ThreadState> state;
  try {
    state = std::make_unique<ThreadState>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  state->body = std::move(body);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
  static const std::size_t room = library_room();
  std::size_t stack = std::max(stack_bytes + room, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  stack = (stack + page - 1) / page * page;
  state->mapped = page + stack;
  state->mapping = ::mmap(nullptr, state->mapped, PROT_NONE, STACK_MAPPING, -1, 0);
  if (state->mapping == MAP_FAILED) return nullptr;
  // Stacks grow down on every host this is built for: the page below the stack stays inaccessible,
  // so that a stack that overflows faults rather than writing over another mapping.
  void* const base = static_cast<char*>(state->mapping) + page;
  if (::mprotect(base, stack, PROT_READ | PROT_WRITE) != 0) return nullptr;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return nullptr;
  const bool made = ::pthread_attr_setstack(&attributes, base, stack) == 0 &&
                    ::pthread_create(&state->id, &attributes, run, state.get()) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!made) return nullptr;
  return Thread(state.release());
}

void ThreadEnd::operator()(ThreadState* thread) const {
  const std::unique_ptr<ThreadState> owned(thread);
  ::pthread_join(thread->id, nullptr);
}

}  // namespace host
