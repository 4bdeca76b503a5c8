/*
 * Prepares files on a Windows drive set aside for tests, starts a built program and collects its
 * output and exit status. A drive qualifies by holding the entry FENSUM-TEST-DRIVE, and
 * prepare_test_drive empties it before a test fills it again. Paths are UTF-16 for the system and
 * UTF-8 in error messages. The current directory and the drive directories belong to the whole
 * test process, and run_program hands its environment on to the child.
 */
#include "tests/windows/drive.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace {

// Belongs right after the call it judges, since GetLastError keeps just the thread's latest error.
void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + " failed: error " + std::to_string(GetLastError()));
}

// Empties path but leaves path itself, which the recursive caller then removes. A directory that
// cannot be listed is passed over here; if it still has entries, RemoveDirectoryW reports it.
void remove_tree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    // Following "." or ".." would recurse without end. The marker stays so that the drive is
    // recognised next time.
    if (name == L"." || name == L".." || name == L"FENSUM-TEST-DRIVE") continue;
    const std::wstring entry = path + L"\\" + name;
    // DeleteFileW refuses read-only files. data still holds the attributes found by the search, so
    // the directory test below is unaffected.
    SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      remove_tree(entry);
      check(RemoveDirectoryW(entry.c_str()), "RemoveDirectoryW " + utf8(entry));
    } else {
      check(DeleteFileW(entry.c_str()), "DeleteFileW " + utf8(entry));
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
}

// The program built at path (a path of the build host): as Wine shows that host's files, on its
// drive Z:, else (on Windows itself) the build tree's top beside this test's folder tests\windows.
std::wstring program_at(std::string path) {
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  // For example, /home/b/fensum is tried as Z:\home\b\fensum.
  if (path.starts_with("/")) {
    for (char& c : path)
      if (c == '/') c = '\\';
    const std::wstring on_z = L"Z:" + wide(path);
    if (GetFileAttributesW(on_z.c_str()) != INVALID_FILE_ATTRIBUTES) return on_z;
  } else if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return wide(path);
  }
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring directory(self, length);
  directory.resize(directory.find_last_of(L'\\') + 1);
  return directory + L"..\\..\\" + wide(name);
}

}  // namespace

std::wstring prepare_test_drive(wchar_t letter) {
  const std::wstring root = std::wstring(1, letter) + L":\\";
  // Without the marker nothing is deleted, and the empty result tells the caller that the drive
  // cannot be used.
  if (GetFileAttributesW((root + L"FENSUM-TEST-DRIVE").c_str()) == INVALID_FILE_ATTRIBUTES) return L"";
  // The final backslash is cut off because remove_tree adds its own: T: becomes T:\*.
  remove_tree(root.substr(0, 2));
  return root;
}

void make_directory(const std::wstring& path) {
  // The search starts behind the root, T:\, so T:\a\b makes T:\a here and T:\a\b below. Results
  // for the parents are ignored, as they may exist already; a parent that could not be made shows
  // up as a failure of the last call.
  for (std::size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = path.find_first_of(L"\\/", at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  if (!CreateDirectoryW(path.c_str(), nullptr)) check(GetLastError() == ERROR_ALREADY_EXISTS, "CreateDirectoryW");
}

void write_file(const std::wstring& path, std::string_view data, std::uint32_t attributes) {
  const std::size_t cut = path.find_last_of(L"\\/");
  // In T:\f the last separator is at 2, so there is no directory to make; in T:\a\f it is at 4 and
  // T:\a is made.
  if (cut != std::wstring::npos && cut > 3) make_directory(path.substr(0, cut));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(file != INVALID_HANDLE_VALUE, "CreateFileW " + utf8(path));
  DWORD written = 0;
  check(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr), "WriteFile");
  // The third field is the day of the week, 6 for Saturday, and the fourth the day of the month.
  // The time is taken as UTC.
  const SYSTEMTIME when{1992, 7, 6, 25, 14, 5, 36, 0};
  FILETIME stamp;
  SystemTimeToFileTime(&when, &stamp);
  // Done after the write, so that writing does not change the stamp again.
  check(SetFileTime(file, nullptr, nullptr, &stamp), "SetFileTime");
  CloseHandle(file);
  if (attributes != NORMAL) SetFileAttributesW(path.c_str(), attributes);  // has_attributes tells
}

bool has_attributes(const std::wstring& path, std::uint32_t attributes) {
  const DWORD kept = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass the mask test, so it is ruled out
  // first. Bits beyond those asked for do not matter.
  return kept != INVALID_FILE_ATTRIBUTES && (kept & attributes) == attributes;
}

bool rename_entry(const std::wstring& from, const std::wstring& to) { return MoveFileW(from.c_str(), to.c_str()); }

void set_current_directory(const std::wstring& path) {
  check(SetCurrentDirectoryW(path.c_str()), "SetCurrentDirectoryW " + utf8(path));
}

void set_drive_directory(wchar_t letter, const std::wstring& path) {
  // Windows keeps a drive's current directory in a variable such as =T:, which a child started by
  // run_program receives with the rest. An empty path removes the variable, and failing to do so
  // is accepted because it may not exist.
  const wchar_t name[] = {L'=', letter, L':', L'\0'};
  check(SetEnvironmentVariableW(name, path.empty() ? nullptr : path.c_str()) || path.empty(),
        "SetEnvironmentVariableW");
}

// Without share, other opens of the file fail for as long as this object lives. With it, others
// may read and write but not delete.
HeldFile::HeldFile(const std::wstring& path, bool share)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, share ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr,
                          OPEN_EXISTING, 0, nullptr)) {
  check(handle_ != INVALID_HANDLE_VALUE, "CreateFileW " + utf8(path));
}

HeldFile::~HeldFile() { CloseHandle(handle_); }

Ran run_program(const std::wstring& program, const std::wstring& command_line, const std::wstring& directory,
                const std::wstring& extra, const std::wstring& output_file) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (output_file.empty()) {
    check(CreatePipe(&read_end, &write_end, &inherit, 0), "CreatePipe");
    // Just the write end is meant for the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  } else {
    write_end = CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(write_end != INVALID_HANDLE_VALUE, "CreateFileW " + utf8(output_file));
  }

  // The environment: extra first (names beginning with '=' sort first), then this process's own.
  std::wstring environment;
  // Each entry ends in a NUL and one more NUL ends the block. extra has to hold whole NAME=VALUE
  // entries, with a NUL between them if there are several.
  if (!extra.empty()) environment.append(extra).push_back(L'\0');
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1)
    environment.append(entry).push_back(L'\0');
  FreeEnvironmentStringsW(own);
  environment.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = command_line;
  check(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), directory.c_str(), &startup, &process),
        "CreateProcessW " + utf8(program));
  // While this process held a write end, the pipe would never report its end and the read loop
  // would hang after the child exits.
  CloseHandle(write_end);

  Ran ran;
  char chunk[4096];
  DWORD got = 0;
  // The pipe is emptied before waiting for the child: a child that has filled it blocks until
  // someone reads, and waiting first would then last forever.
  if (read_end != nullptr) {
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) ran.output.append(chunk, got);
    CloseHandle(read_end);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // Output sent to a file is read after the child has ended, when it is complete.
  if (!output_file.empty()) {
    const HANDLE written = CreateFileW(output_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(written != INVALID_HANDLE_VALUE, "CreateFileW " + utf8(output_file));
    while (ReadFile(written, chunk, sizeof chunk, &got, nullptr) && got > 0) ran.output.append(chunk, got);
    CloseHandle(written);
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  ran.status = status;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return ran;
}

std::wstring fensum_program() { return program_at(FENSUM_BINARY); }
std::wstring fensumd_program() { return program_at(FENSUMD_BINARY); }
std::wstring fensum_tree_program() { return program_at(FENSUM_TREE_BINARY); }

std::wstring wide(std::string_view text) {
  if (text.empty()) return L"";
  std::wstring out(text.size(), L'\0');
  // One unit per byte is always enough room: two bytes of UTF-8 give one unit, four give two. The
  // call returns the count really used, and resize cuts the rest. Empty text is handled above
  // because the call rejects a length of 0.
  out.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                 static_cast<int>(out.size())));
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return "";
  // A single UTF-16 unit needs at most three bytes, and a surrogate pair takes four for its two
  // units.
  std::string out(text.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}
