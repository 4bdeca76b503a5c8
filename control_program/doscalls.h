// The Control Program services that fensum calls, as this host offers them: the names, arguments
// and results of the 32-bit system fensum was designed for, built once over the host layer
// (host/), whose errors each service maps onto these results.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using APIRET = std::uint32_t;
using ULONG = std::uint32_t;
using HDIR = std::uint32_t;
using HFILE = std::intptr_t;  // the host's open file here (host_file), a handle of the system's on OS/2

// Results.
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;

// File attributes, as in a search's attribute mask.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;

inline constexpr HDIR HDIR_SYSTEM = 1;    // the one search every process has
inline constexpr ULONG FIL_STANDARD = 1;  // information level of the records below

// DosOpen: open flags and open mode.
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;

inline constexpr ULONG EXIT_PROCESS = 1;

// A match of a search at level FIL_STANDARD. Sizes are 64-bit so that large files keep their true
// size; the name is as long as the host's.
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset = 0;
  std::uint16_t fdateCreation = 0, ftimeCreation = 0;
  std::uint16_t fdateLastAccess = 0, ftimeLastAccess = 0;
  std::uint16_t fdateLastWrite = 0, ftimeLastWrite = 0;
  std::uint64_t cbFile = 0;
  std::uint64_t cbFileAlloc = 0;
  ULONG attrFile = 0;
  std::string achName;
};

// The status of an open file at level FIL_STANDARD, sizes widened as above.
struct FILESTATUS3 {
  std::uint16_t fdateCreation = 0, ftimeCreation = 0;
  std::uint16_t fdateLastAccess = 0, ftimeLastAccess = 0;
  std::uint16_t fdateLastWrite = 0, ftimeLastWrite = 0;
  std::uint64_t cbFile = 0;
  std::uint64_t cbFileAlloc = 0;
  ULONG attrFile = 0;
};

// Searches. Only HDIR_SYSTEM is offered, and one match per call (count must be 1). A pattern may
// hold * and ? in its last component; its directory part is found as it is spelt, else as the first
// case variant in name order. Only regular files match; hidden and system files when the mask has
// FILE_HIDDEN and FILE_SYSTEM. Matches come in the order of compare_names; the directory is
// read once, by DosFindFirst, and kept open until the search is closed; a pattern that matches nothing gives
// ERROR_NO_MORE_FILES, one whose directory does not exist ERROR_PATH_NOT_FOUND. On POSIX hosts a pattern names its
// directory with '/', hidden files are those whose names begin with a dot, and there are no system files; on Windows
// the pattern is matched as FindFirstFileExW matches it, and the attributes are the file's own.
// The record's dates and sizes are those the listing gives: on Windows the file's, on POSIX hosts
// (whose listings give none) cleared; DosQueryPathInfo queries them.
APIRET DosFindFirst(std::string_view pattern, HDIR& hdir, ULONG attribute, FILEFINDBUF3& result, ULONG& count,
                    ULONG level);
APIRET DosFindNext(HDIR hdir, FILEFINDBUF3& result, ULONG& count);
APIRET DosFindClose(HDIR hdir);
// The status of a match of the open search, named by a path that ends in its name, spelt alike (as
// DosOpen finds it), at level FIL_STANDARD: queried now, through the search's directory; on Windows
// what the listing gave. Any other path gives ERROR_FILE_NOT_FOUND: this host offers it for the
// matches only.
APIRET DosQueryPathInfo(std::string_view path, ULONG level, FILESTATUS3& info);

// Opens an existing file for reading; only OPEN_ACTION_OPEN_IF_EXISTS opens anything, and nothing is
// ever created. A path that ends in the name of a match of the open search, spelt alike, opens that
// match (handed out already, or read ahead), through the search's directory and under the name it
// found: what happened to the path since (a rename, a new case twin, a mount)
// does not change which file is read. OPEN_SHARE_DENYREADWRITE keeps every other process from the
// file while it is open (here an exclusive lock, on Windows no sharing at all) and fails with
// ERROR_SHARING_VIOLATION when another process holds it (here: holds a lock on it). No extended
// attributes.
APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG size, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas);
APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info);
// Delivers fewer than length bytes only at the end of the file; a failed read gives ERROR_READ_FAULT
// with actual holding what was read before the failure.
APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual);
APIRET DosClose(HFILE file);
#if !defined(__OS2__)
namespace host {
class File;
}
// Not a service of the Control Program: the host's open file behind file, for the reading engine
// (a large file read in pieces, the program's own output).
host::File& host_file(HFILE file);
#endif

// The current drive, 1 for A. A POSIX host has one tree of files and no drive letters: it is
// reported as drive 3, the only one. On Windows a current directory without a drive letter (a
// network share) gives ERROR_INVALID_DRIVE.
APIRET DosQueryCurrentDisk(ULONG& disk, ULONG& logical_map);
// The current directory of disk without drive and leading separator, empty at the root.
APIRET DosQueryCurrentDir(ULONG disk, std::string& directory);

[[noreturn]] void DosExit(ULONG action, ULONG result);
