// Every CRC kernel this processor runs, against the byte-wise reference, for any data, starting
// registers and split into pieces. Each piece sits in a buffer of its own exact size, so that a
// read past its end is caught; the whole data is also run from every start offset modulo 64.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "crc/crc_engine.h"
#include "crc/crc_kernels.h"
#include "crc/crc_portable.h"
#include "fuzz/check.h"

namespace {

CrcRegisters reference(CrcRegisters r, const std::vector<std::uint8_t>& data) {
  return crc_update_bytewise(r, data.data(), data.size());
}

bool same(CrcRegisters a, CrcRegisters b) { return a.crc16 == b.crc16 && a.crc32 == b.crc32; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  build_crc_tables();
  std::fprintf(stderr, "kernels checked:");
  for (const CrcKernel& kernel : crc_kernels())
    if (crc_kernel_supported(kernel))
      std::fprintf(stderr, " %.*s", static_cast<int>(kernel.name.size()), kernel.name.data());
  std::fprintf(stderr, "\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const CrcRegisters start{input.ConsumeIntegral<std::uint16_t>(), input.ConsumeIntegral<std::uint32_t>()};
  const auto offset = input.ConsumeIntegralInRange<std::size_t>(0, 63);
  // Up to eight cut points, each a length taken from what is left.
  std::vector<std::size_t> piece_lengths(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& length : piece_lengths) length = input.ConsumeIntegral<std::uint16_t>();
  const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  const CrcRegisters want = reference(start, bytes);

  std::vector<std::vector<std::uint8_t>> pieces;
  std::size_t at = 0;
  for (std::size_t length : piece_lengths) {
    length = std::min(length, bytes.size() - at);
    pieces.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
    at += length;
  }
  pieces.emplace_back(bytes.begin() + at, bytes.end());

  std::vector<std::uint8_t> shifted(offset + bytes.size());
  if (!bytes.empty()) std::memcpy(shifted.data() + offset, bytes.data(), bytes.size());
  const std::span<const std::uint8_t> at_offset(shifted.data() + offset, bytes.size());

  for (const CrcKernel& kernel : crc_kernels()) {
    if (!crc_kernel_supported(kernel)) continue;
    CrcRegisters r = start;
    for (const auto& piece : pieces) r = run_crc_kernel(kernel, r, piece);
    FUZZ_CHECK(same(r, want));
    FUZZ_CHECK(same(run_crc_kernel(kernel, start, at_offset), want));
  }

  // The engine's entry point, with the kernel the dispatcher chose and its length type.
  CrcRegisters r = start;
  for (const auto& piece : pieces) update_crcs(piece.data(), static_cast<CrcLength>(piece.size()), r.crc16, r.crc32);
  FUZZ_CHECK(same(r, want));
  return 0;
}
