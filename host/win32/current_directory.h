// The current directory as Windows reports it.
#pragma once

#include <cstdint>
#include <string>

namespace host::win32 {

// The current directory, "E:\WORK\SUB" below the root of a drive and "E:\" at it. Returns 0 or the
// Win32 error.
std::uint32_t current_directory(std::string& out);

// The current directory of drive (1 for A) in the same form, as the process keeps one for each
// drive; that of a drive never made current is its root. Returns 0 or the Win32 error.
std::uint32_t current_directory_of(unsigned drive, std::string& out);

}  // namespace host::win32
