// This host's errno values as host errors.
#pragma once

#include "host/error.h"

namespace host {

Error error_of(int errno_value);

}  // namespace host
