// The fixed words of fensum-tree's report that the checkers' reports do not have, as fensum-tree
// prints them and fensum-compare reads them.
#pragma once

#include <string_view>

namespace tree_words {

// The version text of the banner, which tells fensum-tree's reports from the checkers'.
inline constexpr std::string_view TREE_VERSION = "Version 2.0,tree";

// The lines that stand for a directory instead of its blocks, each followed by its path and with an
// empty line before and after it, as the can't-open line has.
inline constexpr std::string_view CANT_READ_DIRECTORY = "Can't read the directory... ";
inline constexpr std::string_view LINK_NOT_FOLLOWED = "Link to a directory not followed... ";
inline constexpr std::string_view LOOP_NOT_FOLLOWED = "Link loop not followed... ";
inline constexpr std::string_view OTHER_FILE_SYSTEM = "Other file system not entered... ";

}  // namespace tree_words
