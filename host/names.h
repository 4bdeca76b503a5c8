// Host file names as the checker sees them: matched without regard to ASCII case (by the rule of
// text/names.h), and cut into directory part and name.
#pragma once

#include <string_view>

namespace host {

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
