/*
 * Decides which files and directories a list of wildcard patterns leaves out. Patterns come from
 * an option, a file or the built-in junk list, and all pass through add_exclude, which reduces
 * them to a bare text and flags. excluded_path then walks a path from its top and asks
 * excluded_entry about each component, so a match on a directory excludes what lies below it.
 * Functions that add patterns return a message on failure and nullopt on success; patterns
 * accepted before a failure stay in the list.
 */
#include "text/exclude.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/utf8.h"

namespace {

// Folds ASCII letters alone, so the bytes of a longer UTF-8 sequence pass through unchanged and
// can be compared one by one.
char folded(char c, bool fold) { return fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of the set that begins at pattern[at] ('['), or npos when it is not closed.
std::size_t set_end(std::string_view pattern, std::size_t at) {
  // In "[!]a]" the '!' and the first ']' are stepped over, and the set ends at index 4; "[]" is
  // not closed.
  std::size_t k = at + 1;
  if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) ++k;
  if (k < pattern.size() && pattern[k] == ']') ++k;  // a first ']' is a member
  while (k < pattern.size() && pattern[k] != ']') ++k;
  return k < pattern.size() ? k : std::string_view::npos;
}

// A character of a pattern or a path: a UTF-8 sequence's code point, else its byte (marked, so that
// no code point is taken for a stray byte), and its length.
struct Character {
  char32_t code;
  std::size_t length;
};

// Needs at < text.size(), since a byte that starts no sequence is read directly. A stray E9
// becomes 0x800000E9, far above the last code point, and so differs from U+00E9.
Character character_at(std::string_view text, std::size_t at) {
  char32_t code = 0;
  const std::size_t length = utf8_sequence(text, at, code);
  if (length > 0) return {code, length};
  const auto byte = static_cast<unsigned char>(text[at]);
  return {byte < 0x80 ? char32_t{byte} : char32_t{0x80000000u | byte}, 1};
}

// Sets try both cases of a character instead of folding their own text, because folding the ends
// of a range would change what lies between them.
char32_t other_case(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  return c;
}

// Whether c is one of the set's characters ("a-z" a range of them), or with fold its other case is.
bool in_set(std::string_view set, char32_t c, bool fold) {
  const bool negated = !set.empty() && (set[0] == '!' || set[0] == '^');
  if (negated) set.remove_prefix(1);
  // Captures a copy of set, so the negation sign has to be gone by now or it would count as a
  // member.
  const auto member = [set](char32_t x) {
    for (std::size_t k = 0; k < set.size();) {
      const Character low = character_at(set, k);
      k += low.length;
      // A '-' between two characters makes a range; one at the end is a member.
      if (k + 1 < set.size() && set[k] == '-') {
        const Character high = character_at(set, k + 1);
        k += 1 + high.length;
        if (x >= low.code && x <= high.code) return true;
      } else if (x == low.code) {
        return true;
      }
    }
    return false;
  };
  // Negation comes last, over both cases: with fold, "[!a]" refuses 'A' as well as 'a'.
  return (member(c) || (fold && member(other_case(c)))) != negated;
}

std::size_t character_length(std::string_view text, std::size_t at) { return character_at(text, at).length; }

bool matches_component(const ExcludePattern& p, std::string_view text, bool directory, bool fold) {
  if (p.directories_only && !directory) return false;
  return wildcard_match(p.text, text, fold || p.any_case);
}

}  // namespace

// The whole text has to match, not a part of it. For "*.txt" and "a.b.txt" the first '.' fits but
// 'b' is no 't', so the '*' grows until it covers "a.b" and the rest matches.
bool wildcard_match(std::string_view pattern, std::string_view text, bool fold) {
  // Greedy with one point to go back to: the last '*' and where its text then began.
  std::size_t p = 0, t = 0, star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        // The '*' starts out with no text at all; the step at the end of the loop lengthens it
        // when what follows does not fit.
        star = ++p;
        star_text = t;
        continue;
      }
      if (c == '?' && text[t] != '/') {
        ++p;
        t += character_length(text, t);
        continue;
      }
      if (c == '[') {
        const std::size_t end = set_end(pattern, p);
        if (end != std::string_view::npos) {
          const Character character = character_at(text, t);
          // The test for '/' is needed because a negated set such as "[!a]" would otherwise accept
          // it.
          if (text[t] != '/' && in_set(pattern.substr(p + 1, end - p - 1), character.code, fold)) {
            p = end + 1;
            t += character.length;
            continue;
          }
        } else if (text[t] == '[') {
          // A '[' that is not closed stands for itself here, although add_exclude refuses such a
          // pattern.
          ++p;
          ++t;
          continue;
        }
      } else if (c != '?' && folded(c, fold) == folded(text[t], fold)) {
        ++p;
        ++t;
        continue;
      }
    }
    // A '*' takes one more character, never a '/'.
    if (star == std::string_view::npos || text[star_text] == '/') return false;
    // Moves by a whole character, so that a '?' or a set tried next does not begin in the middle
    // of a UTF-8 sequence.
    star_text += character_length(text, star_text);
    p = star;
    t = star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// "./build/" becomes "build" for directories at any depth, while "./src/a.o" becomes "src/a.o",
// anchored by its inner slash.
std::optional<std::string> add_exclude(Excludes& excludes, std::string_view pattern) {
  ExcludePattern p;
  std::string text(pattern);
#if defined(_WIN32) || defined(__OS2__) || defined(__DOS__)
  for (char& c : text)
    if (c == '\\') c = '/';
#endif
  std::string_view view = text;
  // Trailing slashes go before the search for an inner one below, or "build/" would count as
  // anchored.
  if (view.ends_with('/')) {
    p.directories_only = true;
    while (view.ends_with('/')) view.remove_suffix(1);
  }
  if (view.starts_with('/')) {
    p.anchored = true;
    while (view.starts_with('/')) view.remove_prefix(1);
  }
  while (view.starts_with("./")) view.remove_prefix(2);
  if (view.empty()) return "empty exclude pattern '" + std::string(pattern) + "'";
  p.anchored = p.anchored || view.find('/') != std::string_view::npos;
  for (std::size_t k = 0; k < view.size(); ++k)
    if (view[k] == '[' && set_end(view, k) == std::string_view::npos)
      return "exclude pattern '" + std::string(pattern) + "' has a '[' that no ']' closes";
  p.text = std::string(view);
  // Appended after the last check, so a refused pattern leaves the list as it was.
  excludes.patterns.push_back(std::move(p));
  return std::nullopt;
}

std::optional<std::string> add_excludes_text(Excludes& excludes, std::string_view text) {
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines and comments count too, so the number in a message is the line's place in the
    // file.
    ++number;
    // The file is read in binary mode, which leaves the CR of a CR LF line end in place.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (auto problem = add_exclude(excludes, line)) return "line " + std::to_string(number) + ": " + *problem;
  }
  return std::nullopt;
}

std::optional<std::string> add_excludes_from(Excludes& excludes, const std::string& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return file + ": " + std::strerror(errno);
  std::string text;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
  const bool failed = std::ferror(stream) != 0;
  // Saved before fclose, which may set errno itself.
  const int error = errno;
  std::fclose(stream);
  if (failed) return file + ": " + std::strerror(error);
  if (auto problem = add_excludes_text(excludes, text)) return file + ": " + *problem;
  return std::nullopt;
}

void add_junk_excludes(Excludes& excludes) {
  for (std::string_view pattern : JUNK_PATTERNS) {
    add_exclude(excludes, pattern);
    // back() is the pattern just added only if add_exclude accepted it, so every entry of
    // JUNK_PATTERNS has to be a valid pattern.
    excludes.patterns.back().any_case = true;
  }
}

std::optional<std::string> take_exclude_option(Excludes& excludes, ExcludeOption option, std::string_view value) {
  switch (option) {
    case ExcludeOption::pattern: return add_exclude(excludes, value);
    case ExcludeOption::file: return add_excludes_from(excludes, std::string(value));
    case ExcludeOption::junk: add_junk_excludes(excludes); break;
  }
  return std::nullopt;
}

// parent is empty or ends in '/', as it is joined to name without a separator.
bool excluded_entry(const Excludes& excludes, std::string_view parent, std::string_view name, bool directory,
                    bool fold) {
  std::string path;
  for (const ExcludePattern& p : excludes.patterns) {
    if (!p.anchored) {
      if (matches_component(p, name, directory, fold)) return true;
      continue;
    }
    // Built at the first anchored pattern and kept for the rest, so a list without any costs no
    // string.
    if (path.empty()) path = std::string(parent) + std::string(name);
    if (matches_component(p, path, directory, fold)) return true;
  }
  return false;
}

bool excluded_path(const Excludes& excludes, std::string_view path, bool directory, bool fold) {
  if (excludes.patterns.empty()) return false;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::size_t end = last ? path.size() : slash;
    // For "src/obj/a.o" the parents are "", "src/" and "src/obj/". Components before the last are
    // directories by their position; for the last one the caller's flag decides.
    if (excluded_entry(excludes, path.substr(0, start), path.substr(start, end - start), !last || directory, fold))
      return true;
    start = end + 1;
  }
  return false;
}
