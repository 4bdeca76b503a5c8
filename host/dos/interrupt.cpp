/*
 * Issues DOS interrupts through inline assembly and carries values between the processor's
 * registers and C++. Most services fit the general call; the transfer area has assembly of its
 * own, because its address travels in ES:BX or DS:DX and Registers holds no segment. Both of those
 * routines restore the segment register before compiled code goes on.
 */
#include "host/dos/interrupt.h"

namespace dos::int21 {

void call(Registers& r) {
  // The 32-bit registers go in zero-extended; DOS leaves their high halves, and BP, as they were.
  std::uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, si = r.si, di = r.di;
  bool carry;
  // The carry flag is taken as an output of the interrupt itself, before other instructions can
  // change it. The memory clobber is needed because DOS may read or fill buffers known here only
  // by offset.
  asm volatile("int $0x21" : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(si), "+D"(di), "=@ccc"(carry) : : "memory");
  r = Registers{static_cast<std::uint16_t>(a),
                static_cast<std::uint16_t>(b),
                static_cast<std::uint16_t>(c),
                static_cast<std::uint16_t>(d),
                static_cast<std::uint16_t>(si),
                static_cast<std::uint16_t>(di),
                carry};
}

std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value;
  // Reading through FS leaves DS and ES on the program's segment. The offset is widened with
  // zeros, since the address uses a full 32-bit register.
  asm volatile("movw %w1, %%fs\n\tmovzbl %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(std::uint32_t{offset}));
  return static_cast<std::uint8_t>(value);
}

std::uint16_t own_segment() {
  std::uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

FarAddress get_transfer_area() {
  std::uint16_t segment, offset;
  asm volatile("pushw %%es\n\tmovb $0x2F, %%ah\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(segment), "=b"(offset)
               :
               : "eax", "memory");
  return FarAddress{segment, offset};
}

void set_transfer_area(FarAddress area) {
  // Both halves of the address are in registers before DS changes, so nothing is loaded through
  // the wrong segment.
  asm volatile("pushw %%ds\n\tmovw %w0, %%ds\n\tmovb $0x1A, %%ah\n\tint $0x21\n\tpopw %%ds"
               :
               : "r"(std::uint32_t{area.segment}), "d"(std::uint32_t{area.offset})
               : "eax", "memory");
}

void end_program(std::uint8_t status) {
  // AH takes 4Ch and AL the status: status 2 gives AX = 4C02h.
  asm volatile("int $0x21" : : "a"(0x4C00u | status));
  __builtin_unreachable();
}

}  // namespace dos::int21
