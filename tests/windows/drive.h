// What the end-to-end tests under Windows need: the test drives, files with set stamps and
// attributes, and the programs run with a chosen command line, current directory and drives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/report.h"

// The drive's root ("E:\"), emptied of everything but its marker file FENSUM-TEST-DRIVE, the sign
// that the drive is there for the tests to fill. Empty when the drive is not such a drive: the tests
// then skip, so that no real drive is ever touched. cmake/wine-run.sh maps D: and E: through Wine's
// dosdevices, since Wine's DefineDosDevice maps nothing; on Windows, subst maps them.
std::wstring prepare_test_drive(wchar_t letter);

// File attributes, Win32's numbers (this header leaves out the Win32 headers, whose names clash
// with those of the services under test).
inline constexpr std::uint32_t READONLY = 0x01, HIDDEN = 0x02, SYSTEM = 0x04, NORMAL = 0x80;

// Makes path's directories and writes data to it, with the last write at 25 July 1992 14:05:36 UTC
// and the attributes given.
void write_file(const std::wstring& path, std::string_view data, std::uint32_t attributes = NORMAL);
// Whether the file at path has kept every one of attributes: Wine keeps them in extended attributes
// of the host's files, which not every file system offers.
bool has_attributes(const std::wstring& path, std::uint32_t attributes);
void make_directory(const std::wstring& path);
// Renames a file or directory; false where Windows refuses (an open handle that does not share
// deleting keeps it in place).
bool rename_entry(const std::wstring& from, const std::wstring& to);

// This process's current directory, and that of another drive as cmd.exe keeps it ("=D:").
void set_current_directory(const std::wstring& path);
void set_drive_directory(wchar_t letter, const std::wstring& path);

// path held open by this process for reading, sharing reading and writing with others or nothing.
class HeldFile {
 public:
  HeldFile(const std::wstring& path, bool share);
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

 private:
  void* handle_;
};

struct Ran {
  std::uint32_t status = 0;
  std::string output;  // standard output, byte for byte
};

// Runs program with the whole command line text, in directory, with the environment of this
// process plus extra ("=D:=D:\\DDIR" gives drive D its current directory, as cmd.exe keeps it).
// With output_file, standard output goes to that file, made anew and shared for reading and
// writing as cmd.exe's redirection shares it, and Ran::output is what it holds at the end.
Ran run_program(const std::wstring& program, const std::wstring& command_line, const std::wstring& directory,
                const std::wstring& extra = L"", const std::wstring& output_file = L"");

// The programs under test, as paths Windows can start.
std::wstring fensum_program();
std::wstring fensumd_program();
std::wstring fensum_tree_program();

// UTF-8 to UTF-16 and back, for building paths and expectations.
std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);
