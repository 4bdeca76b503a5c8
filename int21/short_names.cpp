/*
 * Makes the 8.3 names for a directory's entries and matches such names against DOS patterns.
 * short_names works on the whole listing at once: one pass reserves the names that are valid as
 * they stand, a second gives the rest aliases that avoid them, so an alias depends on the entry's
 * neighbours and their order. Matching pads name and extension to fixed widths, so a blank stands
 * for a character that is not there and the fields can be compared position by position.
 */
#include "int21/short_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "text/names.h"

namespace dos {

namespace {

constexpr std::size_t NAME_WIDTH = 8, EXTENSION_WIDTH = 3;

// Bytes 0x80 and above are left out: on this host they are pieces of multi-byte characters.
bool short_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool all_short_name_chars(std::string_view text) {
  for (char c : text)
    if (!short_name_char(c)) return false;
  return true;
}

// The upper-cased valid characters of text, at most limit of them.
std::string valid_upper(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    if (short_name_char(c)) out += ascii_upper(c);
  }
  return out;
}

// One field of a pattern or name, blank-padded to its width.
template <std::size_t W>
std::array<char, W> field(std::string_view text, bool pattern) {
  std::array<char, W> out;
  out.fill(' ');
  for (std::size_t i = 0; i < W && i < text.size(); ++i) {
    if (pattern && text[i] == '*') {
      for (std::size_t j = i; j < W; ++j) out[j] = '?';
      break;
    }
    out[i] = ascii_upper(text[i]);
  }
  return out;
}

template <std::size_t W>
bool fields_match(const std::array<char, W>& pattern, const std::array<char, W>& name) {
  // '?' passes over a padding blank as well, so "A?" matches "A" and "AB".
  for (std::size_t i = 0; i < W; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace

bool is_short_name(std::string_view name) {
  // The split is at the first dot. A second one lands in the extension and fails there, since '.'
  // is no valid character.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > NAME_WIDTH || !all_short_name_chars(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= EXTENSION_WIDTH && all_short_name_chars(extension);
}

std::vector<std::string> short_names(std::span<const std::string> names) {
  std::vector<std::string> result(names.size());
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Valid names are taken before the first alias is made, so a file really named LONGNA~1.TXT
    // keeps that name wherever it stands in the order. A case variant whose insert fails stays
    // empty here and gets an alias below.
    if (!is_short_name(names[i])) continue;
    std::string upper = names[i];
    ascii_upper_in_place(upper);
    if (taken.insert(upper).second) result[i] = std::move(upper);
  }
  // The next number to try for each base and extension, so that a directory of many names with
  // one base costs no more than one pass.
  std::unordered_map<std::string, std::uint32_t> next_number;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!result[i].empty()) continue;
    const std::string_view name = names[i];
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: ".hidden" has the base HIDDEN and becomes
    // HIDDEN~1.
    const bool has_extension = dot != std::string_view::npos && dot > 0;
    const std::string base = valid_upper(has_extension ? name.substr(0, dot) : name, 6);
    const std::string extension = has_extension ? valid_upper(name.substr(dot + 1), EXTENSION_WIDTH) : "";
    std::string tail;
    if (!extension.empty()) tail.append(1, '.').append(extension);
    std::uint32_t& number = next_number.try_emplace(base + tail, 1).first->second;
    for (;; ++number) {
      const std::string digits = std::to_string(number);
      // Seven digits are the most that fit beside '~', so the tries end after 9999999 and the
      // entry stays empty.
      if (digits.size() + 1 > NAME_WIDTH) break;
      std::string alias = base.substr(0, NAME_WIDTH - 1 - digits.size());
      alias.append(1, '~').append(digits).append(tail);
      // The counter alone does not prove an alias free: a valid name may hold it, and bases that
      // differ in their sixth character meet once cut, as ABCDEF and ABCDEG do at ABCDE~10.
      if (taken.insert(alias).second) {
        result[i] = std::move(alias);
        ++number;
        break;
      }
    }
  }
  return result;
}

bool short_name_match(std::string_view pattern, std::string_view name) {
  const std::size_t pattern_dot = pattern.find('.');
  if (pattern_dot != std::string_view::npos && pattern.find('.', pattern_dot + 1) != std::string_view::npos)
    return false;
  const std::size_t name_dot = name.find('.');
  const std::string_view pattern_extension =
      pattern_dot == std::string_view::npos ? std::string_view() : pattern.substr(pattern_dot + 1);
  const std::string_view name_extension =
      name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
  return fields_match(field<NAME_WIDTH>(pattern.substr(0, pattern_dot), true),
                      field<NAME_WIDTH>(name.substr(0, name_dot), false)) &&
         fields_match(field<EXTENSION_WIDTH>(pattern_extension, true), field<EXTENSION_WIDTH>(name_extension, false));
}

std::string dos_reading(std::string_view component) {
  const std::size_t dot = component.find('.');
  if (dot == 0 || component.empty()) return {};
  if (dot == std::string_view::npos) return std::string(component.substr(0, NAME_WIDTH));
  const std::string_view extension = component.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return {};
  // Case is kept: "abcdefghij.text" gives "abcdefgh.tex".
  std::string reading(component.substr(0, std::min(dot, NAME_WIDTH)));
  if (!extension.empty()) reading.append(1, '.').append(extension.substr(0, EXTENSION_WIDTH));
  return reading;
}

}  // namespace dos
