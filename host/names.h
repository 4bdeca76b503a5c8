// Host file names as the checker sees them: compared, ordered and matched without regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Maps a..z onto A..Z and leaves every other byte as it is.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
void ascii_upper_in_place(std::string& text);

bool equal_ignoring_case(std::string_view a, std::string_view b);

// The order in which a search hands out its matches: by name without regard to ASCII case, ties in
// byte order, so a tree and its copy list the same sequence. Negative, zero or positive, as strcmp.
int compare_names(std::string_view a, std::string_view b);
inline bool name_before(std::string_view a, std::string_view b) { return compare_names(a, b) < 0; }

// '*' matches any run of characters (dots included, none included), '?' exactly one: one UTF-8
// sequence, or one byte where the bytes are not UTF-8; every other character matches itself
// without regard to ASCII case. A pattern that ends in ".*" also matches a
// name with no dot that the rest of the pattern matches, so "*.*" matches every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The characters after the last of which a path's name begins: '/' here; on Windows and OS/2 '\',
// '/' and the colon of a drive.
#if defined(_WIN32) || defined(__OS2__)
inline constexpr std::string_view PATH_SEPARATORS = "\\/:";
#else
inline constexpr std::string_view PATH_SEPARATORS = "/";
#endif

// A path cut after its last separator: the directory part (empty when there is no separator) and
// the name.
struct PathParts {
  std::string_view directory;
  std::string_view name;
};
PathParts split_path(std::string_view path);

}  // namespace host
