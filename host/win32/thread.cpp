#include "host/thread.h"

#include <windows.h>

#include <new>
#include <utility>

namespace host {

// The system reserves the stack and frees it as the thread ends.
struct ThreadState {
  std::function<void()> body;
  HANDLE handle = nullptr;
};

namespace {

DWORD WINAPI run(LPVOID state) noexcept {
  static_cast<ThreadState*>(state)->body();
  return 0;
}

}  // namespace

Thread start_thread(std::size_t stack_bytes, std::function<void()> body) {
  std::unique_ptr<ThreadState> state;
  try {
    state = std::make_unique<ThreadState>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  state->body = std::move(body);
  // A reservation of address space; pages are committed only as the stack grows into them.
  state->handle = CreateThread(nullptr, stack_bytes, run, state.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (state->handle == nullptr) return nullptr;
  return Thread(state.release());
}

void ThreadEnd::operator()(ThreadState* thread) const {
  const std::unique_ptr<ThreadState> owned(thread);
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
}

}  // namespace host
