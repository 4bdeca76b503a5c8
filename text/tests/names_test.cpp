/*
 * Checks the ASCII case rule of names: upper-casing in place, comparison and the sort order built
 * on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/names.h"

namespace {

TEST(AsciiUpper, MapsOnlyTheTwentySixLetters) {
  std::string text = "az AZ 09 \xe4\xc4 _-.{}";
  ascii_upper_in_place(text);
  EXPECT_EQ(text, "AZ AZ 09 \xe4\xc4 _-.{}");
}

TEST(CompareNames, OrdersWithoutCaseThenByBytes) {
  // '_' (0x5F) lies between 'Z' and 'a', so "_x" sorting after "Z" shows that letters compare as
  // upper case.
  std::vector<std::string> names = {"b", "B", "a.txt", "A.TXT", "_x", "Z", "y", "a", "\xe4"};
  std::sort(names.begin(), names.end(), name_before);
  const std::vector<std::string> expected = {"a", "A.TXT", "a.txt", "B", "b", "y", "Z", "_x", "\xe4"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(compare_names("abc", "abc"), 0);
  EXPECT_TRUE(equal_ignoring_case("ReadMe", "README"));
  EXPECT_FALSE(equal_ignoring_case("ReadMe", "README2"));
}

}  // namespace
