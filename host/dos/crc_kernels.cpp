// The one kernel a DOS program carries: the byte-wise loop. The slicing tables would fill more of
// the program's one segment than the read buffer leaves, and the vector kernels need a 64-bit host.
#include "crc/crc_kernels.h"
#include "crc/crc_engine.h"

void prepare_crc_kernels(std::span<const std::uint16_t, 256>, std::span<const std::uint32_t, 256>) {}

CrcRegisters run_selected_crc_kernel(CrcRegisters registers, std::span<const std::uint8_t> data) {
  update_crcs_bytewise(data.data(), data.size(), registers.crc16, registers.crc32);
  return registers;
}
