// Reading ahead: the pool. The passes of a run (the matches of each pattern, the files of a tree)
// are read on worker threads while the main thread prints their results in the order, and with the
// bytes and status, of reading one file at a time.
// A build without threads (the DOS and OS/2 programs, __DOS__ and __OS2__) reads one file at a time
// and compiles none of this but Reader and LARGE_FILE.
#pragma once

#include <cstdint>
#include <span>

#include "engine/pass.h"
#include "engine/pass_result.h"
#include "host/file.h"

#if !defined(__DOS__) && !defined(__OS2__)
#define FENSUM_READS_AHEAD 1
#endif

#if defined(FENSUM_READS_AHEAD)
#include <functional>
#include <memory>

#include "engine/pieces.h"
#endif

struct ReadAhead;
struct PieceReaders;

// Where a pass runs: its read buffer, and whether on a worker.
struct Reader {
  std::span<std::uint8_t, READ_CHUNK> buffer;
  ReadAhead* ahead = nullptr;  // on a worker, its pool; none: the main thread
  Again again = Again::no;     // why the pass runs again alone on the main thread, if it does
  // A large file's pass on the main thread: the threads that read its pieces (the pool's idle
  // workers) and the size its search found (0: none). None: the file is read front to back.
  const PieceReaders* pieces = nullptr;
  std::uint64_t size = 0;
};

// Files of more than this many bytes, by the size their search found, are read alone: on the main
// thread in the order of their passes, once every pass before them has been printed, in pieces by
// every worker (read_pieces).
inline constexpr std::uint64_t LARGE_FILE = 4u << 20;

#if defined(FENSUM_READS_AHEAD)

// Whether a pass leaves its file, found to hold size bytes before its open, to be read alone: on a
// worker a file of more than LARGE_FILE bytes whose search did not give its size is opened by no
// worker; the pass returns run_again(Again::large), and runs again on the main thread at its turn,
// with no other pass reading, as a file its search found large. What the pass queried before stays
// with it, so that its second run makes none of those calls again.
inline bool leaves_to_read_alone(const Reader& reader, std::uint64_t size) {
  return reader.ahead != nullptr && size > LARGE_FILE;
}

// One file pass: opens, queries, reads and closes one match, and says what to print.
using FilePass = std::function<PassResult(Reader&)>;

struct ReadAheadEnd {
  void operator()(ReadAhead* ahead) const;  // stops the workers at once and waits for them
};
using ReadAheadPtr = std::unique_ptr<ReadAhead, ReadAheadEnd>;

// Readies as many workers as plan_workers gives for FENSUM_JOBS, the processors and the descriptors
// left; none when that is one or fewer. Without FENSUM_JOBS on one processor they are made only
// once the main thread has waited for the disk. The pool keeps the observer set by observe_passes.
ReadAheadPtr start_read_ahead();

// Whether workers read the matches: they are made at the first match of the run, once its search
// has taken the memory it needs, as many as can be made. Where the address space is limited, only
// as many as fit in what is left, and they end with each file name's matches (finish_read_ahead),
// to be made again after the next search. Otherwise the passes run one at a time.
bool workers_at_hand(ReadAhead& ahead);

// Whether workers read the matches by now: made at the first match, or on one processor without
// FENSUM_JOBS once the main thread has waited for the disk.
bool workers_reading(const ReadAhead& ahead);

// Whether an observer keeps the passes in turn: a call of the main thread's own may then wait for
// every pass it has handed out, and a pass to run again alone ends only when it is printed.
bool keeps_passes_in_turn(const ReadAhead& ahead);

// Whether an observer keeps the calls on directories in turn as well: the walk then lists each
// directory itself, as it comes to it.
bool keeps_directories_in_turn(const ReadAhead& ahead);

// Shows one result; false once nothing more can be shown (standard output failed). The main thread
// calls it for every pass, in the order the passes were handed in.
using PrintPass = std::function<bool(PassResult&)>;

// Hands pass to the workers, then prints the results that are due, waiting only while too many wait
// to be printed, or too many bytes: bytes is about what the pass and its result hold until it is
// printed. A pass of a file whose search found more than LARGE_FILE bytes (size; 0 where the search
// does not give it) runs on the main thread, with own_buffer, once every pass before it has been
// printed. A pass whose result says it runs again (PassResult::again) runs again on the main
// thread, with own_buffer, at its turn and once no other pass holds a file. After print gave false,
// nothing more is read or printed.
void read_ahead(ReadAhead& ahead, FilePass pass, std::size_t bytes, std::uint64_t size,
                std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print);

// Prints every result still due, in order: no pass is left when it returns.
void finish_read_ahead(ReadAhead& ahead, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print);

#endif

#if defined(FENSUM_READS_AHEAD)
// Reads file as read_pass does, with read_chunk(buffer, count); a large file's pass reads it in
// pieces on every worker.
template <class ReadChunkFn>
ReadResult read_file(Reader& reader, const host::File& file, ReadChunkFn&& read_chunk) {
  if (reader.pieces != nullptr) return read_pieces(*reader.pieces, file, reader.size, reader.buffer);
  return read_pass(reader.buffer, read_chunk);
}
#endif
