// The pieces of a large file. Each thread takes the next piece, reads it without waiting for the
// disk (host::read_at) into a buffer of its own in reads that fit the processor's cache, folds it
// from zero registers and leaves its registers in a window; the piece at the front of the window
// is joined onto the file's registers (crc/crc_join) by whichever thread finishes it. The first
// piece that falls short ends the file there, and no piece past it counts; the first that would
// wait for the disk stops the taking of pieces, and the rest is read front to back in large reads
// by one thread while one worker folds them, the other workers asleep.
#include "driver/read_pieces.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "crc/crc_join.h"
#include "driver/read_ahead.h"
#include "host/sys.h"

namespace {

// A read of a piece: small enough that its bytes are still in the processor's cache to be folded.
constexpr std::size_t PIECE_READ = 8 * READ_CHUNK;
// A read front to back, from the first piece not in the cache on: as large as a disk wants it.
constexpr std::size_t TAIL_READ = PIECE;

struct Piece {
  CrcPair crcs{0, 0};  // folded from zero registers
  std::uint64_t count = 0;
  host::Error error = host::Error::none;  // would_block: the rest of it is not in the cache
  bool done = false;
};

struct Pieces {
  host::Handle file = host::NO_HANDLE;
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;  // the first, the calling thread's, of TAIL_READ

  std::mutex mutex;  // for what follows
  std::condition_variable joined_more;
  std::size_t buffers_taken = 0;
  std::uint64_t next = 0;    // the piece taken next
  std::uint64_t joined = 0;  // pieces before it are joined onto result
  std::uint64_t end = 0;     // no piece from here on is taken or counts
  std::array<Piece, PIECE_WINDOW> window;
  ReadResult result;      // crc32 not yet complemented
  bool rest = false;      // the bytes from result.byte_count on are read front to back
  bool ended = false;     // a piece fell short: the file ends at result.byte_count
  CrcShift full_shift{};  // crc_shift(PIECE)
};

Piece read_piece(const Pieces& pieces, std::uint64_t index, std::span<std::uint8_t, PIECE_READ> buffer) {
  Piece piece;
  const std::uint64_t start = index * PIECE;
  while (piece.count < PIECE) {
    const std::span<std::uint8_t> part = buffer.first(std::min<std::size_t>(PIECE_READ, PIECE - piece.count));
    std::size_t count = 0;
    piece.error = host::read_at(pieces.file, start + piece.count, part, count, true);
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
    if (piece.error != host::Error::none && piece.error != host::Error::would_block) {
      p.result.failed = true;
      p.end = p.joined;
      return;
    }
    join_crcs(p.result.crcs, piece.crcs, piece.count == PIECE ? p.full_shift : crc_shift(piece.count));
    p.result.byte_count += piece.count;
    if (piece.error == host::Error::would_block) {
      p.rest = true;
      p.end = p.joined;
    } else if (piece.count < PIECE) {
      p.ended = true;
      p.end = p.joined;
    }
  }
}

// One thread's share: pieces, one after the other, until none is left to take.
void take_pieces(Pieces& p) {
  std::unique_lock lock(p.mutex);
  if (p.buffers_taken == p.buffers.size()) return;
  const std::span<std::uint8_t, PIECE_READ> buffer(p.buffers[p.buffers_taken++].get(), PIECE_READ);
  for (;;) {
    p.joined_more.wait(lock, [&p] { return p.next >= p.end || p.next < p.joined + PIECE_WINDOW; });
    if (p.next >= p.end) return;
    const std::uint64_t index = p.next++;
    lock.unlock();
    const Piece piece = read_piece(p, index, buffer);
    lock.lock();
    if (index >= p.end) continue;  // past a piece that ended what counts
    p.window[index % PIECE_WINDOW] = piece;
    p.window[index % PIECE_WINDOW].done = true;
    const std::uint64_t was = p.joined;
    join_done(p);
    if (p.joined != was) p.joined_more.notify_all();
  }
}

// Reads from result.byte_count on, front to back, until a read falls short or fails.
void read_rest(host::Handle file, std::span<std::uint8_t> buffer, ReadResult& result) {
  for (;;) {
    std::size_t count = 0;
    if (host::read_at(file, result.byte_count, buffer, count, false) != host::Error::none) {
      result.failed = true;
      return;
    }
    update_crcs(buffer.data(), static_cast<CrcLength>(count), result.crcs.crc16, result.crcs.crc32);
    result.byte_count += count;
    if (count < buffer.size()) return;
  }
}

// The rest of a file read front to back by one thread while another folds what it has read: of
// two buffers, one is read into while the other is folded, so that the folding costs no time
// beside the reads.
struct Rest {
  host::Handle file = host::NO_HANDLE;
  std::array<std::span<std::uint8_t>, 2> buffers;
  ReadResult* result = nullptr;  // the bytes folded so far

  std::mutex mutex;  // for what follows
  std::condition_variable changed;
  bool reader_taken = false;
  std::array<bool, 2> full{};  // read and not yet folded
  std::array<std::size_t, 2> counts{};
  bool reads_ended = false;  // no buffer is read into any more
};

void read_into(Rest& r) {
  std::uint64_t offset = r.result->byte_count;
  for (std::size_t k = 0;; ++k) {
    const std::span<std::uint8_t> buffer = r.buffers[k % 2];
    {
      std::unique_lock lock(r.mutex);
      r.changed.wait(lock, [&r, k] { return !r.full[k % 2]; });
    }
    std::size_t count = 0;
    const bool read = host::read_at(r.file, offset, buffer, count, false) == host::Error::none;
    offset += count;
    const bool last = !read || count < buffer.size();
    {
      const std::lock_guard lock(r.mutex);
      if (read) {
        r.counts[k % 2] = count;
        r.full[k % 2] = true;
      } else {
        r.result->failed = true;
      }
      r.reads_ended = last;
    }
    r.changed.notify_all();
    if (last) return;
  }
}

void fold_from(Rest& r) {
  for (std::size_t k = 0;; ++k) {
    std::size_t count = 0;
    {
      std::unique_lock lock(r.mutex);
      r.changed.wait(lock, [&r, k] { return r.full[k % 2] || r.reads_ended; });
      if (!r.full[k % 2]) return;
      count = r.counts[k % 2];
    }
    update_crcs(r.buffers[k % 2].data(), static_cast<CrcLength>(count), r.result->crcs.crc16, r.result->crcs.crc32);
    r.result->byte_count += count;
    {
      const std::lock_guard lock(r.mutex);
      r.full[k % 2] = false;
    }
    r.changed.notify_all();
  }
}

// Reads the rest, from result.byte_count on, into tail: with a worker folding and a second buffer
// where one can be had.
void read_rest_on(ReadAhead& ahead, host::Handle file, std::span<std::uint8_t> tail, std::uint64_t place,
                  ReadResult& result) {
  const std::unique_ptr<std::uint8_t[]> second = host::sys::allocate(tail.size());
  if (!second) {
    read_rest(file, tail, result);
    return;
  }
  Rest r;
  r.file = file;
  r.buffers = {tail, std::span<std::uint8_t>(second.get(), tail.size())};
  r.result = &result;
  on_workers(
      ahead,
      [&r] {
        bool reader = false;
        {
          const std::lock_guard lock(r.mutex);
          reader = !r.reader_taken;
          r.reader_taken = true;
        }
        if (reader)
          read_into(r);
        else
          fold_from(r);
      },
      1, place);
}

}  // namespace

ReadResult read_pieces(ReadAhead& ahead, host::Handle file, std::uint64_t size, std::uint64_t place,
                       std::span<std::uint8_t, READ_CHUNK> own_buffer) {
  Pieces p;
  p.file = file;
  // The pieces cover the size and one byte more: a file that has not grown ends in a piece that
  // falls short.
  p.end = size / PIECE + 1;
  std::unique_ptr<std::uint8_t[]> own = host::sys::allocate(TAIL_READ);
  if (!own) {
    read_rest(file, own_buffer, p.result);
    p.result.crcs.crc32 = ~p.result.crcs.crc32;
    return p.result;
  }
  const std::span<std::uint8_t> tail(own.get(), TAIL_READ);
  // One byte without waiting tells whether the file's start is in the cache at all: if not (or the
  // host cannot tell), no worker is woken.
  std::size_t count = 0;
  const host::Error first = host::read_at(file, 0, tail.first(1), count, true);
  if (first == host::Error::would_block) {
    p.rest = true;
  } else if (first != host::Error::none) {
    p.result.failed = true;
    return p.result;
  } else {
    p.full_shift = crc_shift(PIECE);
    p.buffers.push_back(std::move(own));
    const std::size_t helpers = std::min(read_ahead_workers(ahead), MOST_PIECE_READERS - 1);
    for (std::size_t i = 0; i < helpers; ++i) {
      std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(PIECE_READ);
      if (!buffer) break;
      p.buffers.push_back(std::move(buffer));
    }
    on_workers(
        ahead, [&p] { take_pieces(p); }, p.buffers.size() - 1, place);
    // Every piece planned was full: the file has grown, and is read on from there.
    if (!p.result.failed && !p.ended) p.rest = true;
  }
  if (p.rest && !p.result.failed) read_rest_on(ahead, file, tail, place, p.result);
  p.result.crcs.crc32 = ~p.result.crcs.crc32;
  return p.result;
}
