// Temporary files for data that does not fit in memory: made in TMPDIR (else the host's usual
// place), readable and writable by their owner only, and gone at every end of the process, however
// it ends, because no name of theirs outlives their making (POSIX) or the host deletes them as
// their last handle closes (Windows).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The directory temporary files are made in: TMPDIR, else /tmp (Windows: TEMP, TMP, else ".").
std::string temporary_directory();

// A new temporary file in directory, open for reading and writing in binary; nullptr, with errno
// set, when it cannot be made.
std::FILE* open_temporary_file(const std::string& directory);

// Moves to offset in a file opened above, 64 bits wide on every host; 0 when done.
int seek_temporary_file(std::FILE* file, std::uint64_t offset);

// The host's physical memory in bytes; 0 where it cannot be told.
std::uint64_t physical_memory();

}  // namespace host
