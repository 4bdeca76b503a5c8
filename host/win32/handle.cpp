/*
 * Closes a valid old handle before storing the new one.
 */
#include "host/win32/handle.h"

#include <windows.h>

namespace host::win32 {

void UniqueHandle::reset(void* handle) {
  if (*this) CloseHandle(handle_);
  handle_ = handle;
}

}  // namespace host::win32
