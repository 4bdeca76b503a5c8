// The current disk and directory and the end of the process in FENSUM.EXE, in place of
// control_program/process.cpp: the system's own.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control_program/doscalls.h"
#include "host/os2/imports.h"

APIRET DosQueryCurrentDisk(ULONG& disk, ULONG& logical_map) {
  doscalls::ULONG number = 0, map = 0;
  if (const APIRET result = doscalls::DosQueryCurrentDisk(&number, &map)) return result;
  disk = number;
  logical_map = map;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disk, std::string& directory) {
  std::vector<char> buffer(doscalls::CCHMAXPATH);
  doscalls::ULONG length = static_cast<doscalls::ULONG>(buffer.size());
  APIRET result = doscalls::DosQueryCurrentDir(disk, buffer.data(), &length);
  if (result == doscalls::ERROR_BUFFER_OVERFLOW) {  // length now says how much it needs
    buffer.resize(length);
    result = doscalls::DosQueryCurrentDir(disk, buffer.data(), &length);
  }
  if (result != NO_ERROR) return result;
  directory.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return NO_ERROR;
}

// Through the C library's exit, which writes out standard output first.
void DosExit(ULONG /*action*/, ULONG result) { std::exit(static_cast<int>(result)); }
