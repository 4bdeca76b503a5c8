// The pieces of a large file. Each thread takes the next piece, reads it without waiting for the
// disk (host::read_at) into a buffer of its own in reads that fit the processor's cache, folds it
// from zero registers and leaves its registers in a window; the piece at the front of the window
// is joined onto the file's registers (crc/crc_join) by whichever thread finishes it. The first
// piece that falls short ends the file there, and no piece past it counts; the first that would
// wait for the disk stops the taking of pieces. The rest is then read front to back as pieces
// again, from where the joined ones end, by a few threads whose reads wait: each folds its own
// piece while the others' reads wait for the disk, and the window is a few pieces wide, so that
// the reads stay together just behind the host's read-ahead.
#include "engine/pieces.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "crc/crc_join.h"
#include "host/sys.h"

namespace {

// Every read, of a piece and of the rest front to back: small enough that its bytes are still in
// the processor's cache to be folded; the disk is asked for more at once by the host's read-ahead.
// Larger reads, or another thread folding the buffer read before, are slower.
constexpr std::size_t PIECE_READ = 8 * READ_CHUNK;

// Threads that read the rest of a file, the calling one among them, and its pieces read and not yet
// joined: three or four keep the disk busiest, each folding its piece while the others' reads wait
// for the disk; fewer or more are slower.
constexpr std::size_t REST_READERS = 4;
constexpr std::size_t REST_WINDOW = 2 * REST_READERS;

struct Piece {
  CrcPair crcs{0, 0};  // folded from zero registers
  std::uint64_t count = 0;
  host::Error error = host::Error::none;  // would_block: the rest of it is not in the cache
  bool done = false;
};

struct Pieces {
  host::Handle file = host::NO_HANDLE;
  std::uint64_t opened_size = 0;                         // host::opened_size
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;  // of PIECE_READ, the first the calling thread's
  // Set while no thread takes pieces: where piece 0 starts, whether the reads wait for the disk (the
  // rest), and the pieces read and not yet joined.
  std::uint64_t base = 0;
  bool waiting = false;
  std::size_t window_size = PIECE_WINDOW;

  std::mutex mutex;  // for what follows
  std::condition_variable joined_more;
  std::size_t buffers_taken = 0;
  std::uint64_t next = 0;    // the piece taken next
  std::uint64_t joined = 0;  // pieces before it are joined onto result
  std::uint64_t end = 0;     // no piece from here on is taken or counts
  std::array<Piece, PIECE_WINDOW> window;
  ReadResult result;   // crc32 not yet complemented
  bool rest = false;   // the bytes from result.byte_count on are read with reads that wait
  bool ended = false;  // a piece fell short: the file ends at result.byte_count
  CrcShift full_shift = crc_shift(PIECE);
};

Piece read_piece(const Pieces& pieces, host::Handle file, std::uint64_t index,
                 std::span<std::uint8_t, PIECE_READ> buffer) {
  Piece piece;
  const std::uint64_t start = pieces.base + index * PIECE;
  while (piece.count < PIECE) {
    const std::span<std::uint8_t> part = buffer.first(std::min<std::size_t>(PIECE_READ, PIECE - piece.count));
    std::size_t count = 0;
    piece.error = host::read_at(file, start + piece.count, part, count, !pieces.waiting, pieces.opened_size);
    update_crcs(part.data(), static_cast<CrcLength>(count), piece.crcs.crc16, piece.crcs.crc32);
    piece.count += count;
    if (piece.error != host::Error::none || count < part.size()) break;
  }
  return piece;
}

// Joins the pieces at the front that are done, in order, until one ends what counts.
void join_done(Pieces& p) {
  while (p.joined < p.end && p.window[p.joined % PIECE_WINDOW].done) {
    Piece& piece = p.window[p.joined % PIECE_WINDOW];
    piece.done = false;
    ++p.joined;
    // A read that waits and gives would_block fails, as reading one file at a time has it.
    const bool not_cached = piece.error == host::Error::would_block && !p.waiting;
    if (piece.error != host::Error::none && !not_cached) {
      p.result.failed = true;
      p.end = p.joined;
      return;
    }
    join_crcs(p.result.crcs, piece.crcs, piece.count == PIECE ? p.full_shift : crc_shift(piece.count));
    p.result.byte_count += piece.count;
    if (not_cached) {
      p.rest = true;
      p.end = p.joined;
    } else if (piece.count < PIECE) {
      p.ended = true;
      p.end = p.joined;
    }
  }
}

// One thread's share: pieces, one after the other, until none is left to take, through a handle
// of its own to the file.
void take_pieces(Pieces& p) {
  const host::Handle file = host::handle_here(p.file);
  if (file == host::NO_HANDLE) return;
  struct Release {
    host::Handle file, here;
    ~Release() { host::release_handle_here(file, here); }
  } release{p.file, file};
  std::unique_lock lock(p.mutex);
  if (p.buffers_taken == p.buffers.size()) return;
  const std::span<std::uint8_t, PIECE_READ> buffer(p.buffers[p.buffers_taken++].get(), PIECE_READ);
  for (;;) {
    p.joined_more.wait(lock, [&p] { return p.next >= p.end || p.next < p.joined + p.window_size; });
    if (p.next >= p.end) return;
    const std::uint64_t index = p.next++;
    lock.unlock();
    const Piece piece = read_piece(p, file, index, buffer);
    lock.lock();
    if (index >= p.end) continue;  // past a piece that ended what counts
    p.window[index % PIECE_WINDOW] = piece;
    p.window[index % PIECE_WINDOW].done = true;
    const std::uint64_t was = p.joined;
    join_done(p);
    if (p.joined != was) p.joined_more.notify_all();
  }
}

// Reads from result.byte_count on, front to back on the calling thread alone, until a read falls
// short or fails.
void read_rest(host::Handle file, std::uint64_t opened_size, std::span<std::uint8_t> buffer, ReadResult& result) {
  host::will_read_in_order(file);
  for (;;) {
    std::size_t count = 0;
    if (host::read_at(file, result.byte_count, buffer, count, false, opened_size) != host::Error::none) {
      result.failed = true;
      return;
    }
    update_crcs(buffer.data(), static_cast<CrcLength>(count), result.crcs.crc16, result.crcs.crc32);
    result.byte_count += count;
    if (count < buffer.size()) return;
  }
}

// Gives the pieces a buffer for each of readers threads, as far as buffers can be had.
void add_buffers(Pieces& p, std::size_t readers) {
  while (p.buffers.size() < readers) {
    std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(PIECE_READ);
    if (!buffer) return;
    p.buffers.push_back(std::move(buffer));
  }
}

// Reads from p.result.byte_count on as pieces, with reads that wait, on the calling thread and a few
// workers, until a piece falls short or fails: the file may have grown past its pieces planned.
void read_rest_in_pieces(const PieceReaders& readers, Pieces& p) {
  host::will_read_in_order(p.file);
  p.base = p.result.byte_count;
  p.waiting = true;
  p.window_size = REST_WINDOW;
  p.next = 0;
  p.joined = 0;
  p.end = UINT64_MAX;
  p.window.fill(Piece{});
  p.buffers_taken = 0;
  const std::size_t threads = std::min(readers.helpers + 1, REST_READERS);
  add_buffers(p, threads);
  readers.share([&p] { take_pieces(p); }, std::min(threads, p.buffers.size()) - 1);
}

}  // namespace

ReadResult read_pieces(const PieceReaders& readers, const host::File& opened, std::uint64_t size,
                       std::span<std::uint8_t, READ_CHUNK> own_buffer) {
  const host::Handle file = opened.get();
  Pieces p;
  p.file = file;
  p.opened_size = host::opened_size(opened);
  // The pieces cover the size (the open's where it is known, else the search's) and one byte more:
  // a file that has not grown ends in a piece that falls short.
  p.end = (p.opened_size != 0 ? p.opened_size : size) / PIECE + 1;
  std::unique_ptr<std::uint8_t[]> own = host::sys::allocate(PIECE_READ);
  if (!own) {
    read_rest(file, p.opened_size, own_buffer, p.result);
    p.result.crcs.crc32 = ~p.result.crcs.crc32;
    return p.result;
  }
  // One byte without waiting tells whether the file's start is in the cache at all: if not (or the
  // host cannot tell), the whole file is the rest.
  std::size_t count = 0;
  const host::Error first = host::read_at(file, 0, std::span<std::uint8_t>(own.get(), 1), count, true, p.opened_size);
  p.buffers.push_back(std::move(own));
  if (first == host::Error::would_block) {
    p.rest = true;
  } else if (first != host::Error::none) {
    p.result.failed = true;
    return p.result;
  } else {
    add_buffers(p, std::min(readers.helpers + 1, MOST_PIECE_READERS));
    readers.share([&p] { take_pieces(p); }, p.buffers.size() - 1);
    // Every piece planned was full: the file has grown, and is read on from there.
    if (!p.result.failed && !p.ended) p.rest = true;
  }
  if (p.rest && !p.result.failed) read_rest_in_pieces(readers, p);
  p.result.crcs.crc32 = ~p.result.crcs.crc32;
  return p.result;
}
