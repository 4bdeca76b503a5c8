#include "host/posix/stamp.h"

namespace host {

PackedStamp pack_local_time(std::time_t t) {
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return t < 0 ? EARLIEST_STAMP : LATEST_STAMP;
  const long year = tm.tm_year + 1900L;
  if (year < 1980) return EARLIEST_STAMP;
  if (year > 2107) return LATEST_STAMP;
  PackedStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // A leap second (60) is shown as 58, the last stamp of its minute.
  const int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  stamp.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (seconds / 2));
  return stamp;
}

Status status_of(const struct stat& st) {
  return Status{S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), pack_local_time(st.st_mtime)};
}

}  // namespace host
