// Status queries and last-write times of this host as the checker needs them.
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "host/directory.h"
#include "host/stamp.h"

namespace host {

// Converts to local time and packs it; an odd second becomes the even one below it. A time before
// 1980 gives EARLIEST_STAMP, one after 2107 (or one the host cannot convert) LATEST_STAMP.
PackedStamp pack_local_time(std::time_t t);

// What the checker needs of a status query.
Status status_of(const struct stat& st);

}  // namespace host
