#include "host/win32/current_directory.h"

#include <windows.h>

#include "host/win32/wide.h"

namespace host::win32 {

namespace {

// Calls get(size, buffer) -> length as GetCurrentDirectoryW and GetFullPathNameW answer: the length
// without the NUL when it fits, the size needed with the NUL when it does not, 0 on failure.
template <class Get>
std::uint32_t ask(Get get, std::string& out) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(static_cast<DWORD>(text.size()), text.data());
    if (length == 0) return GetLastError();
    if (length < text.size()) {
      text.resize(length);
      out = narrow(text);
      return 0;
    }
    text.resize(length);
  }
}

}  // namespace

std::uint32_t current_directory(std::string& out) {
  return ask([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); }, out);
}

std::uint32_t current_directory_of(unsigned drive, std::string& out) {
  if (drive < 1 || drive > 26) return ERROR_INVALID_DRIVE;
  const wchar_t name[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\0'};
  return ask([&](DWORD size, wchar_t* buffer) { return GetFullPathNameW(name, size, buffer, nullptr); }, out);
}

}  // namespace host::win32
