// The Control Program services of OS/2 that the OS/2 program calls, as the system offers them: each
// an import from DOSCALLS by ordinal (the symbol DOSCALLS.N, which the LX writer turns into an
// import), called with the _System linkage: arguments on the stack right to left, popped by the
// caller, the result in EAX, which is the plain C convention of the i386 compiler.
#pragma once

#include <cstdint>

namespace doscalls {

using APIRET = std::uint32_t;
using ULONG = std::uint32_t;
using HFILE = std::uint32_t;
using HDIR = std::uint32_t;

inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;
inline constexpr ULONG PAG_READ = 0x0001, PAG_WRITE = 0x0002, PAG_COMMIT = 0x0010;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111, ERROR_DISK_FULL = 112;
inline constexpr ULONG CCHMAXPATH = 260;

// A match of a search at level FIL_STANDARD (1), as the system writes it.
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  std::uint16_t fdateCreation, ftimeCreation;
  std::uint16_t fdateLastAccess, ftimeLastAccess;
  std::uint16_t fdateLastWrite, ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  std::uint8_t cchName;
  char achName[256];
};
static_assert(__builtin_offsetof(FILEFINDBUF3, cchName) == 28);

// The status of an open file at level FIL_STANDARD.
struct FILESTATUS3 {
  std::uint16_t fdateCreation, ftimeCreation;
  std::uint16_t fdateLastAccess, ftimeLastAccess;
  std::uint16_t fdateLastWrite, ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};
static_assert(sizeof(FILESTATUS3) == 24);

extern "C" {
[[noreturn]] void DosExit(ULONG action, ULONG result) __asm__("DOSCALLS.234");
APIRET DosClose(HFILE file) __asm__("DOSCALLS.257");
APIRET DosFindClose(HDIR search) __asm__("DOSCALLS.263");
APIRET DosFindFirst(const char* pattern, HDIR* search, ULONG attribute, void* buffer, ULONG size, ULONG* count,
                    ULONG level) __asm__("DOSCALLS.264");
APIRET DosFindNext(HDIR search, void* buffer, ULONG size, ULONG* count) __asm__("DOSCALLS.265");
APIRET DosOpen(const char* name, HFILE* file, ULONG* action, ULONG size, ULONG attribute, ULONG open_flags,
               ULONG open_mode, void* eas) __asm__("DOSCALLS.273");
APIRET DosQueryCurrentDir(ULONG disk, char* buffer, ULONG* length) __asm__("DOSCALLS.274");
APIRET DosQueryCurrentDisk(ULONG* disk, ULONG* logical_map) __asm__("DOSCALLS.275");
APIRET DosQueryFileInfo(HFILE file, ULONG level, void* buffer, ULONG size) __asm__("DOSCALLS.279");
APIRET DosRead(HFILE file, void* buffer, ULONG length, ULONG* actual) __asm__("DOSCALLS.281");
APIRET DosWrite(HFILE file, const void* buffer, ULONG length, ULONG* actual) __asm__("DOSCALLS.282");
APIRET DosAllocMem(void** base, ULONG size, ULONG flags) __asm__("DOSCALLS.299");
}

}  // namespace doscalls
