// DOS's services (interrupt 21h) as a 16-bit real-mode program on a 386 calls them. Pointers are
// offsets into the program's one segment, which CS, DS, ES and SS all hold.
#pragma once

#include <cstdint>

namespace dos::int21 {

// The registers a call passes and DOS gives back; carry is DOS's error flag.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;
};

// Calls interrupt 21h with r and leaves in r what DOS returned.
void call(Registers& r);

// The offset of an object in the program's segment, for DX, SI or DI.
inline std::uint16_t offset_of(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The program segment prefix, at offset 0 of the program's segment.
inline constexpr std::uint16_t PSP_MEMORY_TOP = 0x02;   // segment past the memory DOS gave the program
inline constexpr std::uint16_t PSP_ENVIRONMENT = 0x2C;  // segment of the environment
inline constexpr std::uint16_t PSP_TAIL = 0x80;         // length byte, then the command tail ended by CR

// A byte at segment:offset, outside the program's segment.
std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
// The segment the program runs in.
std::uint16_t own_segment();

// The disk transfer area, where find first and find next write (2Fh, 1Ah).
struct FarAddress {
  std::uint16_t segment = 0, offset = 0;
};
FarAddress get_transfer_area();
void set_transfer_area(FarAddress area);

// Ends the program (4Ch) with status.
[[noreturn]] void end_program(std::uint8_t status);

}  // namespace dos::int21
