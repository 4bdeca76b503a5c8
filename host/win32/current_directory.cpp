#include "host/current_directory.h"

#include <windows.h>

#include "host/win32/errors.h"
#include "host/win32/wide.h"

namespace host {

namespace {

// Calls get(size, buffer) -> length as GetCurrentDirectoryW and GetFullPathNameW answer: the length
// without the NUL when it fits, the size needed with the NUL when it does not, 0 on failure.
template <class Get>
Error ask(Get get, std::string& out) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(static_cast<DWORD>(text.size()), text.data());
    if (length == 0) return win32::error_of(GetLastError());
    if (length < text.size()) {
      text.resize(length);
      out = win32::narrow(text);
      return Error::none;
    }
    text.resize(length);
  }
}

// The drive number of a path that begins with a drive letter, a colon and a backslash, else 0.
unsigned drive_of(const std::string& path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return 0;
  const char letter = path[0];
  if (letter >= 'A' && letter <= 'Z') return static_cast<unsigned>(letter - 'A' + 1);
  if (letter >= 'a' && letter <= 'z') return static_cast<unsigned>(letter - 'a' + 1);
  return 0;
}

Error process_directory(std::string& out) {
  return ask([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); }, out);
}

}  // namespace

Error current_directory(std::string& out) {
  std::string path;
  if (const Error error = process_directory(path); error != Error::none) return error;
  if (drive_of(path) == 0) return Error::invalid_drive;  // a network share has no drive letter to show
  out = std::move(path);
  return Error::none;
}

Error current_drive(unsigned& drive) {
  std::string path;
  if (const Error error = current_directory(path); error != Error::none) return error;
  drive = drive_of(path);
  return Error::none;
}

Error current_directory_of(unsigned drive, std::string& out) {
  if (drive < 1 || drive > 26) return Error::invalid_drive;
  std::string path;
  if (process_directory(path) != Error::none || drive_of(path) != drive) {
    // The process keeps a current directory for each drive; that of one never made current is its root.
    const wchar_t name[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\0'};
    const Error error =
        ask([&](DWORD size, wchar_t* buffer) { return GetFullPathNameW(name, size, buffer, nullptr); }, path);
    if (error != Error::none) return error;
  }
  if (drive_of(path) != drive) return Error::invalid_drive;
  const std::size_t end = path.find_last_not_of('\\');
  out = end < 3 ? std::string() : path.substr(3, end - 2);
  return Error::none;
}

}  // namespace host
