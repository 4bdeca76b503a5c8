// The command line as the programs split it on Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::win32 {

// Splits text into words at blanks and tabs outside double quotes. A double quote opens or closes
// a quoted run and is removed; a backslash is an ordinary character. A word exists from its first
// character that is not a separator, so "" alone is an empty word.
std::vector<std::wstring> split_command_line(std::wstring_view text);

}  // namespace host::win32
