// Host errors as the DOS error codes a service gives for them.
#pragma once

#include "dosapi/dos.h"
#include "host/error.h"

namespace dos {

// For a failure while finding the directory of a path: 3, 4 or 5.
Error directory_error(host::Error error);
// For a failure of the file itself: 2, 3, 4, 5 or 32.
Error file_error(host::Error error);

}  // namespace dos
