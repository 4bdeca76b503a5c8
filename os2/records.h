// What the services do alike on every host: the checks of DosOpen's arguments, and the records
// they fill from a file's stamp and size.
#pragma once

#include <cstdint>
#include <string>

#include "host/stamp.h"
#include "os2/doscalls.h"

// DosOpen opens only an existing file, for reading, with no attributes or extended attributes,
// denying others reading and writing or nothing. Gives NO_ERROR with deny_all set accordingly, or
// ERROR_INVALID_PARAMETER.
APIRET check_open(ULONG open_flags, ULONG open_mode, ULONG attribute, const void* eas, bool& deny_all);

// The status record of a file, and a search's record of a match.
FILESTATUS3 file_status(host::PackedStamp stamp, std::uint64_t size);
FILEFINDBUF3 found_file(std::string name, ULONG attributes, host::PackedStamp stamp, std::uint64_t size);
