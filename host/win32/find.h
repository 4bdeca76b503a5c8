// The files a pattern names, as the Win32 search finds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::win32 {

// Attribute bits of a found file, Win32's and DOS's alike.
inline constexpr std::uint32_t ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t ATTRIBUTE_ARCHIVE = 0x20;

struct FoundFile {
  std::string name;        // as the file system keeps it
  std::string short_name;  // the 8.3 name Windows keeps for it; empty where the name is 8.3 itself
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t last_write = 0;  // FILETIME: 100 ns since 1601, UTC
};

// Every file that pattern matches as FindFirstFileExW matches it (names compared without regard to
// case; '/' separates like '\'), directories never, in the order of host::compare_names of their
// names. short_names asks for FoundFile::short_name. Returns 0, or the Win32 error of the search:
// ERROR_FILE_NOT_FOUND (2) when nothing but directories matched.
std::uint32_t find_files(std::string_view pattern, bool short_names, std::vector<FoundFile>& out);

}  // namespace host::win32
