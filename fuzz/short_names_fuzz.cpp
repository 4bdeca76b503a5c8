// fensumd's 8.3 names for any directory, and its DOS pattern matcher. The input is a listing:
// names separated by '/' or NUL, the two bytes no host name holds. Every name gets an 8.3 name;
// each is a valid one, unique in the directory, found again by the lookup the DOS layer builds,
// and the same on a second call. A valid 8.3 name keeps its own upper-cased form unless an earlier
// entry took it. The first name is also used as a DOS pattern over every 8.3 name, against a plain
// reference of the field rules, and read as DOS reads a path component: an 8.3 name reads as itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz/check.h"
#include "int21/short_names.h"
#include "text/names.h"

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  ascii_upper_in_place(out);
  return out;
}

bool has_lower(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// One field of the DOS rule: the pattern's characters over the field's width, blanks past either's
// end; '*' takes the rest of the field, '?' any character or the blank of an ended field.
bool reference_field(std::string_view pattern, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    const char n = i < name.size() ? name[i] : ' ';
    if (p == '*') return true;
    if (p != '?' && ascii_upper(p) != ascii_upper(n)) return false;
  }
  return true;
}

std::string_view before_dot(std::string_view text) { return text.substr(0, text.find('.')); }
std::string_view after_dot(std::string_view text) {
  const std::size_t dot = text.find('.');
  return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

// A pattern with a second dot is no 8.3 name and matches nothing.
bool reference_dos_match(std::string_view pattern, std::string_view name) {
  if (after_dot(pattern).find('.') != std::string_view::npos) return false;
  return reference_field(before_dot(pattern), before_dot(name), 8) &&
         reference_field(after_dot(pattern), after_dot(name), 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '/' || data[i] == '\0') {
      if (!name.empty() && name != "." && name != "..") names.push_back(name);
      name.clear();
    } else {
      name += static_cast<char>(data[i]);
    }
  }
  const std::string pattern = names.empty() ? "*.*" : names.front();

  // A directory lists each name once, in the order of compare_names.
  std::sort(names.begin(), names.end(), name_before);
  names.erase(std::unique(names.begin(), names.end()), names.end());

  const std::vector<std::string> shorts = dos::short_names(names);
  FUZZ_CHECK(shorts.size() == names.size());
  FUZZ_CHECK(dos::short_names(names) == shorts);

  std::unordered_map<std::string, std::size_t> by_short_name;
  std::unordered_map<std::string, std::size_t> first_with_upper;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& s = shorts[i];
    FUZZ_CHECK(dos::is_short_name(s));
    FUZZ_CHECK(!has_lower(s));
    FUZZ_CHECK(by_short_name.emplace(s, i).second);
    if (dos::is_short_name(names[i]) && first_with_upper.emplace(upper(names[i]), i).second)
      FUZZ_CHECK(s == upper(names[i]));
    if (s != upper(names[i])) FUZZ_CHECK(s.find('~') != std::string::npos);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    FUZZ_CHECK(by_short_name.at(shorts[i]) == i);
    // Every 8.3 name matches itself as a pattern and the patterns of every name.
    FUZZ_CHECK(dos::short_name_match(shorts[i], shorts[i]));
    FUZZ_CHECK(dos::short_name_match("*.*", shorts[i]));
    FUZZ_CHECK(dos::short_name_match("????????.???", shorts[i]));
    FUZZ_CHECK(dos::short_name_match(pattern, shorts[i]) == reference_dos_match(pattern, shorts[i]));
    FUZZ_CHECK(dos::short_name_match(pattern, names[i]) == reference_dos_match(pattern, names[i]));
    FUZZ_CHECK(dos::dos_reading(shorts[i]) == shorts[i]);
  }
  const std::string reading = dos::dos_reading(pattern);
  FUZZ_CHECK(reading.size() <= 12);
  if (!reading.empty()) FUZZ_CHECK(dos::dos_reading(reading) == reading);
  return 0;
}
