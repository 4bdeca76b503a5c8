// The exclude patterns' matcher against a plain recursive reference: '*' any run of characters but
// '/', '?' and "[...]" one character but '/' (a whole UTF-8 sequence, else one byte), the rest byte
// for byte, with or without regard to ASCII case.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "text/exclude.h"
#include "text/utf8.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Memoised over (pattern position, text position).
struct Reference {
  std::string_view pattern, text;
  bool fold;
  std::vector<std::int8_t> memo;

  bool match(std::size_t p, std::size_t t) {
    std::int8_t& known = memo[p * (text.size() + 1) + t];
    if (known < 0) known = compute(p, t);
    return known != 0;
  }
  std::size_t one_character(std::size_t t) const {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(text, t, code);
    return length == 0 ? 1 : length;
  }
  // The end of the set at p, or npos where none closes it.
  std::size_t set_end(std::size_t p) const {
    std::size_t k = p + 1;
    if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) ++k;
    if (k < pattern.size() && pattern[k] == ']') ++k;
    while (k < pattern.size() && pattern[k] != ']') ++k;
    return k < pattern.size() ? k : std::string_view::npos;
  }
  // A character's code: a UTF-8 sequence's code point, else its byte above every code point.
  static std::pair<char32_t, std::size_t> character(std::string_view s, std::size_t at) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(s, at, code);
    if (length > 0) return {code, length};
    const auto byte = static_cast<unsigned char>(s[at]);
    return {byte < 0x80 ? char32_t{byte} : char32_t{0x110000u + byte}, 1};
  }
  // The set as ranges of codes, then whether c or (folded) its other case is in one of them.
  bool in_set(std::string_view set, char32_t c) const {
    const bool negated = !set.empty() && (set[0] == '!' || set[0] == '^');
    if (negated) set.remove_prefix(1);
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (std::size_t k = 0; k < set.size();) {
      const auto [low, length] = character(set, k);
      k += length;
      char32_t high = low;
      if (k + 1 < set.size() && set[k] == '-') {
        const auto [end, end_length] = character(set, k + 1);
        high = end;
        k += 1 + end_length;
      }
      ranges.emplace_back(low, high);
    }
    std::vector<char32_t> candidates{c};
    if (fold && c < 128 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) candidates.push_back(c ^ 0x20);
    bool found = false;
    for (char32_t x : candidates)
      for (const auto& [low, high] : ranges) found = found || (x >= low && x <= high);
    return found != negated;
  }
  bool compute(std::size_t p, std::size_t t) {
    if (p == pattern.size()) return t == text.size();
    const char c = pattern[p];
    if (c == '*') return match(p + 1, t) || (t < text.size() && text[t] != '/' && match(p, t + one_character(t)));
    if (t == text.size()) return false;
    if (c == '?') return text[t] != '/' && match(p + 1, t + one_character(t));
    if (c == '[') {
      const std::size_t end = set_end(p);
      if (end != std::string_view::npos) {
        const auto [code, length] = character(text, t);
        return text[t] != '/' && in_set(pattern.substr(p + 1, end - p - 1), code) && match(end + 1, t + length);
      }
    }
    return (fold ? lower(c) == lower(text[t]) : c == text[t]) && match(p + 1, t + 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool fold = input.ConsumeBool();
  const std::string pattern = input.ConsumeRandomLengthString(64);
  const std::string text = input.ConsumeRandomLengthString(128);
  Reference reference{pattern, text, fold, std::vector<std::int8_t>((pattern.size() + 1) * (text.size() + 1), -1)};
  FUZZ_CHECK(wildcard_match(pattern, text, fold) == reference.match(0, 0));
  // A pattern that is taken leaves out a path, or not, without failing.
  Excludes excludes;
  if (!add_exclude(excludes, pattern)) (void)excluded_path(excludes, text, fold, fold);
  return 0;
}
