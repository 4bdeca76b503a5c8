#include "host/win32/stamp.h"

#include <windows.h>

namespace host::win32 {

PackedStamp pack_local_time(std::uint64_t filetime) {
  const FILETIME utc{static_cast<DWORD>(filetime), static_cast<DWORD>(filetime >> 32)};
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  WORD date = 0, time = 0;
  if (FileTimeToDosDateTime(&local, &date, &time)) return PackedStamp{date, time};
  // The packed form cannot hold it: before 1 January 1980 local time, or after 2107.
  const SYSTEMTIME first{1980, 1, 0, 1, 0, 0, 0, 0};
  FILETIME earliest;
  SystemTimeToFileTime(&first, &earliest);
  return CompareFileTime(&local, &earliest) < 0 ? EARLIEST_STAMP : LATEST_STAMP;
}

}  // namespace host::win32
