// Win32 errors as the DOS error codes a service gives for them.
#pragma once

#include <cstdint>

#include "dosapi/dos.h"

namespace dos {

// 2, 3, 4, 5 and 32 are DOS's own numbers in Win32 too; a lock violation is a sharing violation,
// a name the file system refuses names no file, and any other failure is access denied.
Error error_of(std::uint32_t win32_error);

}  // namespace dos
