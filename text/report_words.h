// The fixed words of a report, as fensum, fensumd and fensum-tree print them and fensum-compare
// reads them.
#pragma once

#include <string_view>

namespace report_words {

inline constexpr std::string_view TITLE = " - Cyclic Redundancy Checker     ";  // between name and version
inline constexpr std::string_view FENSUM_VERSION = "Version 2.0,rvk   7/25/92";
inline constexpr std::string_view FENSUMD_VERSION = "Version 1.0,rvk   1/25/91";
inline constexpr std::string_view ECHO_HEADING = "Command line entered:";
inline constexpr std::string_view USAGE = "Displays 16-bit and 32-bit CRC's for the file(s) specified.";
inline constexpr std::string_view USAGE_SYNTAX = "Syntax:  ";  // then the program's name
inline constexpr std::string_view USAGE_SYNTAX_END = " filename [filename...]";
inline constexpr std::string_view USAGE_WILDCARDS = "Filename(s) can contain wildcards * and ?";
inline constexpr std::string_view BYTES_PROCESSED = " Bytes Processed";   // after the count
inline constexpr std::string_view NOT_FOUND = " Not found";               // after the pattern
inline constexpr std::string_view CANT_OPEN = "Can't open the file... ";  // then the path
inline constexpr std::string_view CANT_READ = "Can't read the file... ";
inline constexpr std::string_view MEMORY_ERROR = "Memory allocation error";
inline constexpr std::string_view CRC16_LABEL = "     16-bit CRC = ";  // after the stamp
inline constexpr std::string_view CRC32_LABEL = "   32-bit CRC = ";

// fensum-tree's: the version text of its banner, which tells its reports from the checkers' (and
// from those of the fensum-tree before runs had an end line), and the lines that stand for a
// directory instead of its blocks, each followed by its path and with an empty line before and
// after it, as the can't-open line has.
inline constexpr std::string_view TREE_VERSION = "Version 2.1,tree";
inline constexpr std::string_view TREE_VERSION_WITHOUT_END = "Version 2.0,tree";
// FENSUMT.COM's, whose names are DOS's 8.3 names, as fensumd's are; its runs have an end line.
inline constexpr std::string_view DOS_TREE_VERSION = "Version 1.0,tree";
inline constexpr std::string_view CANT_READ_DIRECTORY = "Can't read the directory... ";
inline constexpr std::string_view LINK_NOT_FOLLOWED = "Link to a directory not followed... ";
inline constexpr std::string_view LOOP_NOT_FOLLOWED = "Link loop not followed... ";
inline constexpr std::string_view OTHER_FILE_SYSTEM = "Other file system not entered... ";
// FENSUMT.COM's for a directory whose path is longer than DOS takes: nothing below it is read.
inline constexpr std::string_view TOO_LONG_FOR_DOS = "Path too long for DOS, not entered... ";
// The last item of a fensum-tree run: the count of the items before it, then TREE_END_UNIT. No path
// of the run's is a line of its own without a block's lines after it, and it ends in no " Not found".
inline constexpr std::string_view TREE_END = "End of the report... ";
inline constexpr std::string_view TREE_END_UNIT = " items";

}  // namespace report_words
