// Names as the Win32 wide-character services take them. Inside the programs every name is UTF-8;
// a UTF-16 name that is not well formed (an unpaired surrogate) is carried in the generalised form
// of UTF-8 that encodes each surrogate on its own, so that every name Windows reports opens again.
#pragma once

#include <string>
#include <string_view>

namespace host::win32 {

// UTF-8 (surrogates allowed) to UTF-16; each byte that begins no valid sequence becomes U+FFFD.
std::wstring widen(std::string_view text);
// UTF-16 to UTF-8, unpaired surrogates encoded on their own.
std::string narrow(std::wstring_view text);

// The absolute form of path as GetFullPathNameW gives it ("." and ".." resolved); empty when the
// system cannot give it.
std::wstring full_path_name(const std::wstring& path);

// path widened for the file services. One too long for the services' MAX_PATH limit is made absolute
// (GetFullPathNameW, which also resolves "." and ".." as the services would) and given the \\?\ form.
std::wstring service_path(std::string_view path);

}  // namespace host::win32
