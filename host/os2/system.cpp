// What the freestanding C library takes from OS/2: writes to a handle (a short write, or
// ERROR_DISK_FULL, is a full disk), the end of the process, and the heap, one block of committed
// memory.
#include <cerrno>

#include "host/freestanding/system.h"
#include "host/os2/imports.h"

namespace freestanding {

bool write_handle(std::uint32_t handle, const char* bytes, std::size_t count, int& error) {
  doscalls::ULONG written = 0;
  const doscalls::APIRET result = doscalls::DosWrite(handle, bytes, static_cast<doscalls::ULONG>(count), &written);
  if (result == 0 && written == count) return true;
  error = result == 0 || result == doscalls::ERROR_DISK_FULL ? ENOSPC : EIO;
  return false;
}

void end_process(int status) { doscalls::DosExit(1, static_cast<doscalls::ULONG>(status)); }

// The heap takes 32 MiB where the system has them, else the most it has in halves down to 64 KiB:
// enough for a directory of a few hundred thousand names.
void heap_memory(char*& start, char*& end) {
  start = end = nullptr;
  for (doscalls::ULONG size = 32u << 20; size >= 64u << 10; size /= 2) {
    void* base = nullptr;
    if (doscalls::DosAllocMem(&base, size, doscalls::PAG_READ | doscalls::PAG_WRITE | doscalls::PAG_COMMIT) == 0) {
      start = static_cast<char*>(base);
      end = start + size;
      return;
    }
  }
}

}  // namespace freestanding
