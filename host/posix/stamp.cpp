#include "host/posix/stamp.h"

namespace host {

namespace {

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void civil_from_days(long long days, long long& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long of_era = days - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long m = (5 * of_year + 2) / 153;
  day = static_cast<int>(of_year - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

// Local time from the offset to UTC, as fields of tm; tm_year counts from 1900.
std::tm shifted(std::time_t t, long offset) {
  const long long local = static_cast<long long>(t) + offset;
  long long days = local / 86400, seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  std::tm tm{};
  long long year = 0;
  civil_from_days(days, year, tm.tm_mon, tm.tm_mday);
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon -= 1;
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  return tm;
}

bool same_fields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The C library converts under a lock of its own, which threads converting at once wait on. Each
// thread keeps the offset of the last hour it converted in, where the library's conversions at
// both ends of the hour are the offset's (no change of offset and no leap second in it).
struct SteadyHour {
  bool known = false;
  std::time_t hour = 0;  // t / 3600, rounded down
  long offset = 0;
};
thread_local SteadyHour steady_hour;

bool local_time(std::time_t t, std::tm& tm) {
  const std::time_t hour = t / 3600 - (t % 3600 < 0 ? 1 : 0);
  if (!steady_hour.known || steady_hour.hour != hour) {
    const std::time_t start = hour * 3600, end = start + 3599;
    std::tm at_start{}, at_end{};
    if (::localtime_r(&start, &at_start) == nullptr || ::localtime_r(&end, &at_end) == nullptr ||
        at_start.tm_gmtoff != at_end.tm_gmtoff || !same_fields(shifted(start, at_start.tm_gmtoff), at_start) ||
        !same_fields(shifted(end, at_end.tm_gmtoff), at_end))
      return ::localtime_r(&t, &tm) != nullptr;
    steady_hour = SteadyHour{true, hour, at_start.tm_gmtoff};
  }
  tm = shifted(t, steady_hour.offset);
  return true;
}

}  // namespace

PackedStamp pack_local_time(std::time_t t) {
  std::tm tm{};
  if (!local_time(t, tm)) return t < 0 ? EARLIEST_STAMP : LATEST_STAMP;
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
