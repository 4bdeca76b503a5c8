// What the freestanding C library takes from DOS: writes to a handle (40h), the end of the program
// (4Ch), and the heap, from the end of the program's data up to its stack.
#include <cerrno>
#include <cstdint>

#include "host/dos/interrupt.h"
#include "host/dos/start.h"
#include "host/freestanding/system.h"

// Nonzero, so that it lies in the data the start-up does not clear.
std::uint16_t dos_memory_top = 0xFFFF;

// From the linker script: the end of the zero-filled data, and (as an address) the stack's size.
extern "C" char __bss_end[];
extern "C" char __stack_size[];

namespace freestanding {

bool write_handle(std::uint32_t handle, const char* bytes, std::size_t count, int& error) {
  dos::int21::Registers r;
  r.ax = 0x4000;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(count);
  r.dx = dos::int21::offset_of(bytes);
  dos::int21::call(r);
  if (!r.carry && r.ax == count) return true;
  error = r.carry ? EIO : ENOSPC;
  return false;
}

void end_process(int status) { dos::int21::end_program(static_cast<std::uint8_t>(status)); }

void heap_memory(char*& start, char*& end) {
  const auto stack = reinterpret_cast<std::uintptr_t>(__stack_size);
  const auto top = std::uintptr_t{dos_memory_top};
  start = end = __bss_end;
  if (top >= reinterpret_cast<std::uintptr_t>(__bss_end) + stack) end = reinterpret_cast<char*>(top - stack);
}

}  // namespace freestanding
