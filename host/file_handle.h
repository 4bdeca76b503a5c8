// The handle of an open file on this host, closed when it goes out of scope.
#pragma once

#if defined(_WIN32)
#include "host/win32/handle.h"
namespace host {
using FileHandle = win32::UniqueHandle;
}
#else
#include "host/unique_fd.h"
namespace host {
using FileHandle = UniqueFd;
}
#endif
