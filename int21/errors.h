// What the services share: host errors as the DOS error codes they give for them, and the open of a
// match through its search.
#pragma once

#include <string_view>

#include "host/error.h"
#include "host/file.h"
#include "int21/dos.h"

namespace dos {

// For a failure while finding the directory of a path: 3, 4 or 5.
Error directory_error(host::Error error);
// For a failure of the file itself: 2, 3, 4, 5 or 32.
Error file_error(host::Error error);

// Opens the match of the latest search, while it is open, whose 8.3 name path ends in: through the
// search, under the name it was listed with. found tells whether there is one (nothing is opened
// otherwise).
host::Error open_found(std::string_view path, host::Share share, host::File& out, bool& found);

}  // namespace dos
