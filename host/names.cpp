#include "host/names.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/names.h"
#include "text/utf8.h"

namespace host {

namespace {

// The bytes that one '?' takes at text[at]: a whole UTF-8 sequence, else one byte.
std::size_t one_character(std::string_view text, std::size_t at) {
  char32_t code = 0;
  const std::size_t length = utf8_sequence(text, at, code);
  return length != 0 ? length : 1;
}

// Iterative match with one backtrack point: the most recent '*' and where its run began. Right
// where every character is one byte: a segment between two stars that matches further left then
// also ends further left.
bool greedy_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Every way at once, for names with characters of several bytes (where a '?' or a '*' that starts
// further left can end further right): after each pattern character, the name positions it can
// have reached.
bool every_way_match(std::string_view pattern, std::string_view name) {
  std::vector<std::uint8_t> reached(name.size() + 1, 0), next(name.size() + 1);
  reached[0] = 1;
  for (const char c : pattern) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t n = 0; n <= name.size(); ++n) {
      if (c == '*') {
        // Any run of whole characters: on from every position reached, one character at a time.
        if (reached[n] || next[n]) {
          next[n] = 1;
          if (n < name.size()) next[n + one_character(name, n)] = 1;
        }
      } else if (reached[n] && n < name.size()) {
        if (c == '?') {
          next[n + one_character(name, n)] = 1;
        } else if (ascii_upper(c) == ascii_upper(name[n])) {
          next[n + 1] = 1;
        }
      }
    }
    reached.swap(next);
  }
  return reached[name.size()] != 0;
}

bool plain_match(std::string_view pattern, std::string_view name) {
  const bool ascii = std::none_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
  return ascii ? greedy_match(pattern, name) : every_way_match(pattern, name);
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (plain_match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return plain_match(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

PathParts split_path(std::string_view path) {
  const std::size_t cut = path.find_last_of(PATH_SEPARATORS);
  if (cut == std::string_view::npos) return PathParts{{}, path};
  return PathParts{path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace host
