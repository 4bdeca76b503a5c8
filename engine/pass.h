// The read pass over one open file: every piece it delivers is folded into both CRCs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "crc/crc_engine.h"

// The size of the read buffer and of every read request: 0x7FFF, the largest signed 16-bit count.
inline constexpr std::size_t READ_CHUNK = 32767;

struct ReadResult {
  CrcPair crcs;                  // finished: crc32 complemented, unless the read failed
  std::uint64_t byte_count = 0;  // what the reads delivered
  bool failed = false;           // a read failed: the CRCs cover only part of the file
};

// Reads with read_chunk(buffer, count) -> bool (false for a failed read) until a read delivers fewer
// than READ_CHUNK bytes; a file whose length is a multiple of READ_CHUNK takes one more, empty read.
template <class ReadChunk>
ReadResult read_pass(std::span<std::uint8_t, READ_CHUNK> buffer, ReadChunk&& read_chunk) {
  ReadResult result;
  std::size_t count = 0;
  do {
    if (!read_chunk(buffer, count)) {
      result.failed = true;
      return result;
    }
    update_crcs(buffer.data(), static_cast<CrcLength>(count), result.crcs.crc16, result.crcs.crc32);
    result.byte_count += count;
  } while (count == READ_CHUNK);
  result.crcs.crc32 = ~result.crcs.crc32;
  return result;
}
