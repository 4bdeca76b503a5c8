// Last-write times as Windows packs them for FAT: local time, the way the system converts it.
#pragma once

#include <cstdint>

#include "host/stamp.h"

namespace host::win32 {

// filetime (100 ns since 1601, UTC) through FileTimeToLocalFileTime, which applies the bias in force
// now rather than the one of the file's date, then FileTimeToDosDateTime. A time before 1980 gives
// EARLIEST_STAMP, one after 2107 LATEST_STAMP.
PackedStamp pack_local_time(std::uint64_t filetime);

}  // namespace host::win32
