// Records through a spill: the same records back, in their order or sorted, whether they stay in
// memory or go through runs and merges of a temporary file; and a directory that cannot hold one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/spill.h"
#include "host/temp_file.h"

namespace {

bool bytes_before(std::string_view x, std::string_view y) { return x < y; }
// Only the first byte orders: records alike in it come back in the order they were added.
bool first_before(std::string_view x, std::string_view y) { return x.substr(0, 1) < y.substr(0, 1); }

std::vector<std::string> read_back(Spill& spill) {
  std::vector<std::string> out;
  spill_rewind(spill);
  std::string_view record;
  while (spill_next(spill, record)) out.emplace_back(record);
  return out;
}

TEST(Spill, RecordsComeBackInOrderAtAnyBound) {
  std::mt19937 random(7);
  std::vector<std::string> records;
  for (int i = 0; i < 3000; ++i) {
    std::string record(random() % 40, '\0');  // empty records too
    for (char& c : record) c = static_cast<char>('a' + random() % 4);
    records.push_back(record + std::to_string(i));
  }
  std::vector<std::string> sorted = records, by_first = records;
  std::sort(sorted.begin(), sorted.end());
  std::stable_sort(by_first.begin(), by_first.end(),
                   [](const std::string& x, const std::string& y) { return first_before(x, y); });
  for (const std::size_t bound : {std::size_t{1}, std::size_t{100}, std::size_t{5000}, std::size_t{1} << 24}) {
    struct {
      RecordOrder order;
      const std::vector<std::string>& expected;
    } const orders[] = {{nullptr, records}, {bytes_before, sorted}, {first_before, by_first}};
    for (const auto& [order, expected] : orders) {
      Spill spill;
      spill_start(spill, bound, order, host::temporary_directory());
      for (const std::string& record : records) spill_add(spill, record);
      EXPECT_EQ(read_back(spill), expected) << "bound " << bound;
      EXPECT_EQ(spill_spilled(spill), bound < (std::size_t{1} << 24)) << "bound " << bound;
      EXPECT_EQ(read_back(spill), expected) << "read again, bound " << bound;
    }
  }
}

TEST(Spill, ADirectoryThatCannotHoldTheFileIsNamed) {
  Spill spill;
  spill_start(spill, 10, bytes_before, "/nonexistent/fensum-spill");
  try {
    spill_add(spill, "more than ten bytes");
    FAIL() << "no failure";
  } catch (const SpillFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "can't make a temporary file in /nonexistent/fensum-spill: No such file or directory");
  }
}

}  // namespace
