// Host errors as the DOS error codes a service gives for them.
#pragma once

#include "dosapi/dos.h"

namespace dos {

// For a failure while finding the directory of a path: 3, 4 or 5.
Error directory_error(int error);
// For a failure of the file itself: 2, 4, 5 or 32.
Error file_error(int error);

}  // namespace dos
