// fensum's wildcard matcher against a plain recursive reference: '*' any run of characters, '?'
// one character (a whole UTF-8 sequence, else one byte), the rest without regard to ASCII case,
// and a trailing ".*" that also takes a name with no dot.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "host/names.h"
#include "text/names.h"
#include "text/utf8.h"

namespace {

// Memoised over (pattern position, name position), so that runs of '*' stay cheap.
struct Reference {
  std::string_view pattern, name;
  std::vector<std::int8_t> memo;  // -1 not known yet, else the answer

  bool match(std::size_t p, std::size_t n) {
    std::int8_t& known = memo[p * (name.size() + 1) + n];
    if (known < 0) known = compute(p, n);
    return known != 0;
  }
  std::size_t one_character(std::size_t n) const {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(name, n, code);
    return length != 0 ? length : 1;
  }
  bool compute(std::size_t p, std::size_t n) {
    if (p == pattern.size()) return n == name.size();
    if (pattern[p] == '*') return match(p + 1, n) || (n < name.size() && match(p, n + one_character(n)));
    if (n == name.size()) return false;
    if (pattern[p] == '?') return match(p + 1, n + one_character(n));
    return ascii_upper(pattern[p]) == ascii_upper(name[n]) && match(p + 1, n + 1);
  }
};

bool reference_plain(std::string_view pattern, std::string_view name) {
  Reference r{pattern, name, std::vector<std::int8_t>((pattern.size() + 1) * (name.size() + 1), -1)};
  return r.match(0, 0);
}

bool reference_match(std::string_view pattern, std::string_view name) {
  if (reference_plain(pattern, name)) return true;
  return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         reference_plain(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string pattern = input.ConsumeRandomLengthString(200);
  const std::string name = input.ConsumeRandomLengthString(200);
  FUZZ_CHECK(host::wildcard_match(pattern, name) == reference_match(pattern, name));
  // A name always matches itself written as a pattern, and "*" and "*.*" match every name.
  if (name.find_first_of("*?") == std::string::npos) FUZZ_CHECK(host::wildcard_match(name, name));
  FUZZ_CHECK(host::wildcard_match("*", name));
  FUZZ_CHECK(host::wildcard_match("*.*", name));
  return 0;
}
