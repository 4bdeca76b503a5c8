// A directory as this host's listings and opens hold it: an open descriptor.
#pragma once

#include "host/posix/unique_fd.h"

namespace host {

struct Directory {
  UniqueFd fd;
};

}  // namespace host
