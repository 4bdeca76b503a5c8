// The DOS build's kernel choice, in place of crc/crc_dispatch.cpp: the one kernel a DOS program
// carries, the byte-wise loop. The slicing tables would fill more of the program's one segment than
// the read buffer leaves, and the vector kernels need a 64-bit host.
#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"

void choose_crc_kernel() {}

CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data) {
  return crc_update_bytewise(registers, data.data(), data.size());
}
