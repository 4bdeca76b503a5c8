// DosOpen, DosQueryFileInfo, DosRead, DosClose in FENSUM.EXE, in place of control_program/file.cpp: the
// system's own, by path.
#include <algorithm>
#include <string>

#include "control_program/doscalls.h"
#include "control_program/native/records.h"
#include "host/os2/imports.h"

APIRET DosOpen(std::string_view name, HFILE& file, ULONG& action, ULONG size, ULONG attribute, ULONG open_flags,
               ULONG open_mode, const void* eas) {
  // The system wants a string that ends in a null character, which a string_view need not have.
  const std::string text(name);
  doscalls::HFILE handle = 0;
  doscalls::ULONG taken = 0;
  const APIRET result =
      doscalls::DosOpen(text.c_str(), &handle, &taken, size, attribute, open_flags, open_mode, const_cast<void*>(eas));
  // A failed open leaves file and action untouched.
  if (result != NO_ERROR) return result;
  file = static_cast<HFILE>(handle);
  action = taken;
  return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG level, FILESTATUS3& info) {
  // The system fills a record of its own layout, which copy_status then carries over into the
  // cleared info; on an error info keeps its old contents.
  doscalls::FILESTATUS3 status{};
  if (const APIRET result =
          doscalls::DosQueryFileInfo(static_cast<doscalls::HFILE>(file), level, &status, sizeof status))
    return result;
  info = FILESTATUS3{};
  copy_status(status, info);
  return NO_ERROR;
}

APIRET DosRead(HFILE file, std::span<std::uint8_t> buffer, ULONG length, ULONG& actual) {
  doscalls::ULONG count = 0;
  // The length is cut to the buffer, so the system can't write past its end. count starts at 0 and
  // is passed on whatever the result.
  const APIRET result = doscalls::DosRead(static_cast<doscalls::HFILE>(file), buffer.data(),
                                          std::min<ULONG>(length, static_cast<ULONG>(buffer.size())), &count);
  actual = count;
  return result;
}

// The handle is the system's own number, so there is no object to free here.
APIRET DosClose(HFILE file) { return doscalls::DosClose(static_cast<doscalls::HFILE>(file)); }
