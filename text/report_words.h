// The fixed words of a report, as fensum and fensumd print them and fensum-compare reads them.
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
inline constexpr std::string_view NOT_FOUND = " Not found";               // after the specification
inline constexpr std::string_view CANT_OPEN = "Can't open the file... ";  // then the path
inline constexpr std::string_view CANT_READ = "Can't read the file... ";
inline constexpr std::string_view MEMORY_ERROR = "Memory allocation error";
inline constexpr std::string_view CRC16_LABEL = "     16-bit CRC = ";  // after the stamp
inline constexpr std::string_view CRC32_LABEL = "   32-bit CRC = ";

}  // namespace report_words
