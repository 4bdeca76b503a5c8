/*
 * Chooses a directory for temporary files, creates self-deleting ones there under fresh names,
 * seeks in them by 64-bit offset, and reports the machine's physical memory.
 */
#include "host/temp_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace host {

std::string temporary_directory() {
  for (const char* name : {"TMPDIR", "TEMP", "TMP"})
    if (const char* dir = std::getenv(name); dir && *dir) return dir;
  return ".";
}

std::FILE* open_temporary_file(const std::string& directory) {
  // Atomic, so that threads calling at once build different names.
  static std::atomic<unsigned> made{0};
  std::string base = directory;
  // An empty directory gives "\", the root of the current drive.
  if (base.empty() || (base.back() != '/' && base.back() != '\\')) base += '\\';
  // _O_TEMPORARY has the host delete the file as its last handle closes, at any end of the process.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = base + "fensum-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++) +
                             "-" + std::to_string(GetTickCount()) + ".tmp";
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_SHORT_LIVED,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      // Only a name already taken is worth another try, under the next number.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w+b");
    // On success the stream owns fd, and fclose closes both.
    if (!file) _close(fd);
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

int seek_temporary_file(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
}

std::uint64_t physical_memory() {
  MEMORYSTATUSEX status{};
  // The call fails unless dwLength is set beforehand.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace host
