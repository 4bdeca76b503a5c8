#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/found_names.h"
#include "host/names.h"

namespace {

TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.TXT", "a.txt", true},
      {"*.TXT", "a.txt.bak", false},
      {"*.TXT", ".txt", true},
      {"*", ".hidden", true},
      {"*", "x", true},
      {"R*.TXT", "rep.txt", true},
      {"R*.TXT", "xrep.txt", false},
      {"?.TXT", "a.txt", true},
      {"?.TXT", "ab.txt", false},
      {"?.TXT", ".txt", false},
      {"A*B*C", "aXbYbZc", true},
      {"A*B*C", "aXbYbZ", false},
      {"*A", "aaa", true},
      {"**", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.*", "noext", true},
      {"*.*", "a.b.c", true},
      {"A*.*", "abc", true},
      {"A*.*", "bc", false},
      {"*.C", "abc", false},
      {"[AB].TXT", "[ab].txt", true},
      {"[AB].TXT", "a.txt", false},
      {"A\\B", "a\\b", true},
      {"\xe4*", "\xe4x", true},
      {"\xc4*", "\xe4x", false},
      // '?' takes one character: a whole UTF-8 sequence, or a byte that is not part of one.
      {"?.TXT", "\xC3\xA9.txt", true},
      {"??.TXT", "\xC3\xA9.txt", false},
      {"?.TXT", "\xF0\x9F\x98\x80.txt", true},
      {"?.TXT", "\xE9.txt", true},
      {"??.TXT", "\xC3\x28.txt", true},  // a lead byte without its continuation
      {"?", "\xC0\x80", false},          // an overlong form is two bytes
      // '*' takes whole characters too: a star and a '?' cannot share one character between them.
      {"*??", "\xE2\x82\x82", false},
      {"*?", "\xE2\x82\x82", true},
      {"*?\x98*", "\xF0\x9F\x98\x80", false},
      {"a*?.TXT", "a\xC3\xA9\xC3\xA9.txt", true},
      {"*?\xA9.TXT", "\xC3\xA9\xC3\xA9.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

// Matches come sorted without regard to case: in byte order where their names agree in case (the
// index keeps their order), else not (the index sorts them). Each is found by its exact spelling
// at the end of a path, and no other spelling finds one.
TEST(FoundNames, FindsEveryMatchByItsSpelling) {
  const std::vector<std::vector<std::string_view>> listings = {
      {"A.TXT", "B.TXT", "C.TXT"},
      {"a.txt", "B.TXT", "c.TXT", "D"},
      {"B", "a", "b"},  // out of byte order at both ends
      {},
  };
  for (const auto& names : listings) {
    const auto name_of = [&names](std::size_t i) { return names[i]; };
    const host::FoundNames index = host::index_found_names(names.size(), name_of);
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(host::find_found_name(index, "dir/" + std::string(names[i]), name_of), i) << names[i];
    EXPECT_EQ(host::find_found_name(index, "dir/A.txt", name_of), host::NOT_A_MATCH);
    EXPECT_EQ(host::find_found_name(index, "C.TXT/", name_of), host::NOT_A_MATCH);
  }
}

}  // namespace
