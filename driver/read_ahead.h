// Reading ahead: the matches of each file name on the command line are read on worker threads
// while the main thread prints their results in the order, and with the bytes and status, of
// reading one file at a time.
// A build without threads (the DOS and OS/2 programs, __DOS__ and __OS2__) reads one file at a time
// and compiles none of this but Reader and read_file.
#pragma once

#include <cstdint>
#include <span>

#include "driver/read_pass.h"

#if !defined(__DOS__) && !defined(__OS2__)
#define FENSUM_READS_AHEAD 1
#endif

#if defined(FENSUM_READS_AHEAD)
#include <functional>
#include <memory>

#include "driver/report_block.h"
#endif

struct ReadAhead;
struct ReadAheadSlot;

// Where a pass runs: its read buffer, and on a worker the pool, the pass's place in the run and
// the slot its result goes to.
struct Reader {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  ReadAhead* ahead = nullptr;  // none: the main thread, one file at a time
  std::uint64_t seq = 0;
  ReadAheadSlot* slot = nullptr;
};

// Files of more than this many bytes (by the size the search or the status query gave) are read
// alone: one at a time, in the order of their passes, front to back.
inline constexpr std::uint64_t LARGE_FILE = 4u << 20;

#if defined(FENSUM_READS_AHEAD)

using ReadChunk = std::function<bool(std::span<std::uint8_t>, std::size_t&)>;

// read_file on a worker.
ReadResult read_file_ahead(Reader& reader, std::uint64_t size, const ReadChunk& read_chunk);

// One file pass: opens, queries, reads and closes one match, and says what to print.
using FilePass = std::function<PassResult(Reader&)>;

struct ReadAheadEnd {
  void operator()(ReadAhead* ahead) const;  // stops the workers at once and waits for them
};
using ReadAheadPtr = std::unique_ptr<ReadAhead, ReadAheadEnd>;

// Starts as many workers as FENSUM_JOBS asks for (by default two per processor, at most eight), no
// more than the descriptors left allow, and as many as can be made. None when that is one or fewer.
ReadAheadPtr start_read_ahead();

// Shows one result; false once nothing more can be shown (standard output failed). The main thread
// calls it for every pass, in the order the passes were handed in.
using PrintPass = std::function<bool(PassResult&)>;

// Hands pass to the workers, then prints the results that are due, waiting only while too many wait
// to be printed. A pass whose open failed as another pass can make it fail (retry_alone) runs
// again on the main thread, with own_buffer, once no other pass holds a file. After print gave false, nothing more is
// read or printed.
void read_ahead(ReadAhead& ahead, FilePass pass, std::span<std::uint8_t, READ_CHUNK> own_buffer,
                const PrintPass& print);

// Prints every result still due, in order: no pass is left when it returns.
void finish_read_ahead(ReadAhead& ahead, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print);

#endif

// Reads an open file of size bytes as read_pass does, with read_chunk(buffer, count).
template <class ReadChunkFn>
ReadResult read_file(Reader& reader, [[maybe_unused]] std::uint64_t size, ReadChunkFn&& read_chunk) {
#if defined(FENSUM_READS_AHEAD)
  if (reader.ahead != nullptr) return read_file_ahead(reader, size, ReadChunk(read_chunk));
#endif
  return read_pass(reader.buffer, read_chunk);
}
