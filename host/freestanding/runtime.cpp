// What the C++ language and the C++ library's headers need at run time: operator new and delete
// over the heap, the library's error paths, and the start-up's run of the static constructors.
#include <bits/functexcept.h>
#include <cstdio>
#include <cstdlib>

#include <new>

#include "host/freestanding/system.h"

namespace {

// A text that has no room left to grow in has nowhere to go: the run ends as one without its buffer.
[[noreturn]] void out_of_memory() {
  std::printf("Memory allocation error\n");
  std::exit(1);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) out_of_memory();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace std {

const nothrow_t nothrow{};

void __throw_bad_alloc() { out_of_memory(); }
void __throw_bad_array_new_length() { out_of_memory(); }
void __throw_length_error(const char*) { out_of_memory(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }

}  // namespace std

extern "C" {

// Static objects live until the program ends, so no destructor is registered.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*);
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual();
void __cxa_pure_virtual() { std::abort(); }

// From the linker script: the static constructors, in order.
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

void run_static_constructors() {
  for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor) (*constructor)();
}

}  // extern "C"
