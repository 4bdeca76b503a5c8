// Records through a spill: the same records back, in their order or sorted, whether they stay in
// memory or go through runs and merges of a temporary file; and a directory that cannot hold one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/spill.h"
#include "host/temp_file.h"
#include "text/names.h"

namespace {

bool bytes_before(std::string_view x, std::string_view y) { return x < y; }
bool names_before(std::string_view x, std::string_view y) { return compare_names(x, y) < 0; }
std::string_view whole(std::string_view record) { return record; }
// By the number at the end: records that come nearly in order.
bool number_before(std::string_view x, std::string_view y) {
  const auto number = [](std::string_view r) {
    return std::stoi(std::string(r.substr(r.find_first_of("0123456789"))));
  };
  return number(x) < number(y);
}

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
    for (char& c : record) c = "aAbB/c"[random() % 6];
    records.push_back(record + std::to_string(i));
  }
  std::vector<std::string> sorted = records, nearly = records, by_name = records;
  std::sort(sorted.begin(), sorted.end());
  std::sort(by_name.begin(), by_name.end(),
            [](const std::string& x, const std::string& y) { return names_before(x, y); });
  // A few records out of place, as renamed files are in a report in name order.
  for (std::size_t k = 10; k + 1 < nearly.size(); k += 97) std::swap(nearly[k], nearly[k + 40]);
  for (const std::size_t bound : {std::size_t{1}, std::size_t{100}, std::size_t{5000}, std::size_t{1} << 24}) {
    struct {
      RecordOrder order;
      const std::vector<std::string>& expected;
      const std::vector<std::string>& added;
      RecordName name_of;
    } const orders[] = {{nullptr, records, records, nullptr},
                        {bytes_before, sorted, records, nullptr},
                        {number_before, records, nearly, nullptr},
                        {names_before, by_name, records, whole}};
    for (const auto& [order, expected, added, name_of] : orders) {
      Spill spill;
      spill_start(spill, bound, order, host::temporary_directory());
      spill.name_of = name_of;
      for (const std::string& record : added) spill_add(spill, record);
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
