/*
 * Connects the engine's two calls to the dispatcher, packing both registers for the kernel and
 * unpacking its result.
 */
#include "crc/crc_engine.h"

#include "crc/crc_kernels.h"

void build_crc_tables() { choose_crc_kernel(); }

void update_crcs(const std::uint8_t* buffer, CrcLength length, std::uint16_t& crc16, std::uint32_t& crc32) {
  // A negative signed count would become a huge size_t in the cast below.
  if (length <= 0) return;
  const CrcRegisters r = run_selected_crc_kernel({crc16, crc32}, {buffer, static_cast<std::size_t>(length)});
  crc16 = r.crc16;
  crc32 = r.crc32;
}
