// Win32 errors as host errors.
#pragma once

#include <cstdint>

#include "host/error.h"

namespace host::win32 {

Error error_of(std::uint32_t win32_error);

}  // namespace host::win32
