// Every CRC kernel against the byte-wise reference on a processor that only an emulator offers,
// with no operating system: a multiboot loader starts this program in 32-bit mode, it enters long
// mode, enables the vector state the processor has (up to AVX-512) and writes its report to the
// emulator's debug port. The kernels decide what they run on with the same checks as in the
// programs. A kernel that cannot run here counts as a failure: the emulated processor has them all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

// Multiboot header; 32-bit entry: identity map of the first GiB in 2 MiB pages, long mode, SSE,
// XCR0 = every state of x87, SSE, AVX and AVX-512 the processor reports, then bare_main.
asm(R"(
  .section .multiboot, "a"
  .align 4
  .long 0x1BADB002, 0, -0x1BADB002

  .section .bss
  .align 4096
pml4: .skip 4096
pdpt: .skip 4096
pd:   .skip 4096
  .align 16
stack: .skip 65536
stack_top:

  .section .text
  .code32
  .global start32
start32:
  cli
  mov $stack_top, %esp
  mov $pdpt + 3, %eax
  mov %eax, pml4
  mov $pd + 3, %eax
  mov %eax, pdpt
  xor %ecx, %ecx
1:
  mov %ecx, %eax
  shl $21, %eax
  or $0x83, %eax
  mov %eax, pd(, %ecx, 8)
  inc %ecx
  cmp $512, %ecx
  jne 1b
  mov $pml4, %eax
  mov %eax, %cr3
  mov %cr4, %eax
  or $0x20, %eax
  mov %eax, %cr4
  mov $0xC0000080, %ecx
  rdmsr
  or $0x100, %eax
  wrmsr
  mov %cr0, %eax
  or $0x80000001, %eax
  mov %eax, %cr0
  lgdt gdt_pointer
  ljmp $0x08, $start64

  .code64
start64:
  mov $0x10, %ax
  mov %ax, %ds
  mov %ax, %es
  mov %ax, %ss
  mov $stack_top, %rsp
  mov %cr0, %rax
  and $-5, %rax
  or $2, %rax
  mov %rax, %cr0
  mov %cr4, %rax
  or $0x40600, %rax
  mov %rax, %cr4
  mov $0xD, %eax
  xor %ecx, %ecx
  cpuid
  and $0xE7, %eax
  xor %edx, %edx
  xor %ecx, %ecx
  xsetbv
  call bare_main
2:
  hlt
  jmp 2b

  .section .rodata
  .align 8
gdt:
  .quad 0, 0x00AF9A000000FFFF, 0x00CF92000000FFFF
gdt_pointer:
  .word gdt_pointer - gdt - 1
  .long gdt
  .text
)");

// What the compiler may call without a C library.
extern "C" void* memcpy(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  while (n-- != 0) *d++ = *s++;
  return to;
}

extern "C" void* memmove(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d < s) return memcpy(to, from, n);
  while (n-- != 0) d[n] = s[n];
  return to;
}

extern "C" void* memset(void* to, int c, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  while (n-- != 0) *d++ = static_cast<unsigned char>(c);
  return to;
}

extern "C" void bare_main();

namespace {

void out(std::uint16_t port, std::uint8_t byte) { asm volatile("outb %0, %1" : : "a"(byte), "Nd"(port)); }

void put(std::string_view text) {
  for (char c : text) out(0xE9, static_cast<std::uint8_t>(c));
}

void put_number(std::uint64_t n) {
  char digits[20];
  int i = 0;
  do digits[i++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) != 0);
  while (i > 0) out(0xE9, static_cast<std::uint8_t>(digits[--i]));
}

std::uint64_t state = 0x5EED;

std::uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

constexpr std::size_t SPAN = 1 << 20;
std::uint8_t data[64 + SPAN];

// Failures of each kernel of the table.
constexpr std::size_t MAX_KERNELS = 16;
std::uint64_t failures[MAX_KERNELS];
std::uint64_t cases;

// One case, the reference computed once for every kernel that runs here.
void check(std::size_t offset, std::size_t length) {
  const std::uint64_t r = next();
  const CrcRegisters start{static_cast<std::uint16_t>(r >> 32), static_cast<std::uint32_t>(r)};
  const CrcRegisters want = crc_update_bytewise(start, data + offset, length);
  ++cases;
  std::size_t i = 0;
  for (const CrcKernel& kernel : crc_kernels()) {
    std::uint64_t& failed = failures[i++];
    if (!crc_kernel_supported(kernel)) continue;
    const CrcRegisters got = run_crc_kernel(kernel, start, {data + offset, length});
    if (got.crc16 == want.crc16 && got.crc32 == want.crc32) continue;
    if (failed++ < 5) {
      put("kernel ");
      put(kernel.name);
      put(" disagrees at length ");
      put_number(length);
      put(", offset ");
      put_number(offset);
      put("\n");
    }
  }
}

// The cases of the hosted kernel tests: every length up to 1024, the lengths around each block
// size from every start alignment, and random lengths up to 1 MiB.
void run_cases() {
  for (std::size_t n = 0; n <= 1024; ++n) check(0, n);
  for (std::size_t offset = 0; offset < 64; ++offset)
    for (std::size_t n : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 257u, 1000u, 4096u}) check(offset, n);
  for (int i = 0; i < 40; ++i) check(next() % 64, next() % (SPAN + 1));
}

void shut_down() {
  for (char c : std::string_view("Shutdown")) out(0x8900, static_cast<std::uint8_t>(c));
}

}  // namespace

extern "C" void bare_main() {
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(next());
  bool passed = crc_kernels().size() <= MAX_KERNELS;
  if (passed) run_cases();
  std::size_t i = 0;
  for (const CrcKernel& kernel : crc_kernels()) {
    const std::uint64_t failed = failures[i++];
    put("kernel ");
    put(kernel.name);
    if (const std::string_view missing = kernel.missing(); !missing.empty()) {
      put(": not run, this processor lacks ");
      put(missing);
      put("\n");
      passed = false;
      continue;
    }
    put(": tested, ");
    put_number(cases);
    put(" cases, ");
    put_number(failed);
    put(" failed\n");
    passed = passed && failed == 0;
  }
  put(passed ? "kernels: PASSED\n" : "kernels: FAILED\n");
  shut_down();
}
