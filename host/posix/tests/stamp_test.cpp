#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "host/posix/stamp.h"
#include "tests/support/temp_tree.h"

namespace {

class Stamp : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST_F(Stamp, PacksLocalTimeAndClampsToTheRangeItCanHold) {
  struct Case {
    std::time_t t;
    std::uint16_t date, time;
  };
  const Case cases[] = {
      {utc_time(1992, 7, 25, 14, 5, 36), (12 << 9) | (7 << 5) | 25, (14 << 11) | (5 << 5) | 18},
      {utc_time(1992, 7, 25, 14, 5, 37), (12 << 9) | (7 << 5) | 25, (14 << 11) | (5 << 5) | 18},
      {utc_time(1980, 1, 1, 0, 0, 0), host::EARLIEST_STAMP.date, 0},
      {utc_time(1979, 12, 31, 23, 59, 59), host::EARLIEST_STAMP.date, host::EARLIEST_STAMP.time},
      {0, host::EARLIEST_STAMP.date, host::EARLIEST_STAMP.time},
      {-100000, host::EARLIEST_STAMP.date, host::EARLIEST_STAMP.time},
      {utc_time(2107, 12, 31, 23, 59, 59), host::LATEST_STAMP.date, host::LATEST_STAMP.time},
      {utc_time(2108, 1, 1, 0, 0, 0), host::LATEST_STAMP.date, host::LATEST_STAMP.time},
  };
  for (const Case& c : cases) {
    const host::PackedStamp s = host::pack_local_time(c.t);
    EXPECT_EQ(s.date, c.date) << c.t;
    EXPECT_EQ(s.time, c.time) << c.t;
  }
}

TEST_F(Stamp, UsesTheLocalZone) {
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  const host::PackedStamp s = host::pack_local_time(utc_time(2000, 1, 1, 3, 0, 0));
  EXPECT_EQ(s.date, (19 << 9) | (12 << 5) | 31);
  EXPECT_EQ(s.time, 22 << 11);
}

TEST_F(Stamp, AgreesWithTheLibraryAcrossChangesOfOffset) {
  // Every 7 minutes and 1 second through the days around the changes to and from summer time, in
  // zones that change by an hour and by half an hour: the hours that hold a change, and those on
  // either side that are converted from a kept offset, give the library's own fields.
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "LHST-10:30LHDT-11,M10.1.0,M4.1.0", "EST5"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    for (const std::time_t day : {utc_time(2024, 3, 30, 12, 0, 0), utc_time(2024, 10, 26, 12, 0, 0),
                                  utc_time(2024, 4, 6, 0, 0, 0), utc_time(2024, 10, 5, 0, 0, 0)}) {
      for (std::time_t t = day; t < day + 2 * 86400; t += 421) {
        std::tm tm{};
        ASSERT_NE(::localtime_r(&t, &tm), nullptr);
        const host::PackedStamp s = host::pack_local_time(t);
        EXPECT_EQ(s.date, ((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday) << zone << " " << t;
        EXPECT_EQ(s.time, (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)) << zone << " " << t;
      }
    }
  }
}

}  // namespace
