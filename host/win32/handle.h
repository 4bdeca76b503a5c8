// An open Win32 file handle that is closed when it goes out of scope. The type is opaque here so
// that the platform layers above need not see the Win32 headers, whose names clash with theirs.
#pragma once

#include <utility>

namespace host::win32 {

class UniqueHandle {
 public:
  static void* none() { return reinterpret_cast<void*>(-1); }  // INVALID_HANDLE_VALUE

  UniqueHandle() = default;
  explicit UniqueHandle(void* handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, none())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, none()));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != none() && handle_ != nullptr; }
  void* release() { return std::exchange(handle_, none()); }
  void reset(void* handle = none());  // closes the handle held, if any

 private:
  void* handle_ = none();
};

}  // namespace host::win32
