// The workers that read ahead. The main thread hands in passes in the order of the searches; each
// worker takes the next one, runs it with a read buffer of its own and leaves its result in the
// pass's slot; the main thread prints the slots front to back, each once it is done. At most
// WAITING_PER_WORKER passes per worker wait to be printed, so memory does not grow with the files.
#include "driver/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "crc/crc_join.h"
#include "host/capacity.h"
#include "host/sys.h"

namespace {

constexpr std::size_t MOST_WORKERS = 256;
// Without FENSUM_JOBS: two workers per processor, so that one waits for the disk while the other
// reads, but no more than DEFAULT_WORKERS, past which cached files come no faster (the main
// thread's search and printing are the limit) and only the waits for the disk shorten.
constexpr std::size_t DEFAULT_WORKERS = 8;
constexpr std::size_t WAITING_PER_WORKER = 8;
// Passes that wait before a sleeping worker is woken for them.
constexpr std::size_t WAKE_BATCH = 4;
// A worker holds the file it reads and, while it finds the file's directory, two more; the main
// thread keeps its search's directory and finds directories of its own.
constexpr std::size_t DESCRIPTORS_PER_WORKER = 3;
constexpr std::size_t DESCRIPTORS_KEPT = 4;

// A number of workers from FENSUM_JOBS: a positive decimal number; anything else is ignored.
std::size_t jobs_asked() {
  const char* text = std::getenv("FENSUM_JOBS");
  if (text == nullptr) return 0;
  const std::string_view digits(text);
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return std::min<std::size_t>(std::strtoul(text, nullptr, 10), MOST_WORKERS);
}

// Tells the processor that this thread spins, so that it spends less on it (and gives way to a
// thread that shares its core).
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Gives done() some tens of microseconds to come true before a thread goes to sleep for it: the
// next pass or result usually follows that soon, and a sleep and a wake cost more. True when it did.
template <class Done>
bool spin_briefly(Done done) {
  constexpr unsigned PAUSES = 2048;
  for (unsigned pauses = 0; pauses < PAUSES; ++pauses) {
    if (done()) return true;
    cpu_pause();
  }
  return done();
}

// A lock for the pool's few words: held for a handful of instructions at a time by many threads
// at once, where a sleeping lock would put its waiters to sleep and wake them for every pass.
class SpinLock {
 public:
  void lock() {
    for (unsigned spins = 0; held_.exchange(true, std::memory_order_acquire); ++spins) {
      if (spins < 1024) {
        while (held_.load(std::memory_order_relaxed) && ++spins < 1024) cpu_pause();
      } else {
        std::this_thread::yield();
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

using Lock = std::unique_lock<SpinLock>;

}  // namespace

struct ReadAheadSlot {
  FilePass pass;
  PassResult result;
  std::exception_ptr error;        // what the pass threw, thrown again in its turn
  std::atomic<bool> sized{false};  // the pass knows whether its file is large, or has ended
  std::atomic<bool> done{false};
  explicit ReadAheadSlot(FilePass p) : pass(std::move(p)) {}
  ReadAheadSlot(ReadAheadSlot&& other) noexcept
      : pass(std::move(other.pass)),
        result(std::move(other.result)),
        error(other.error),
        sized(other.sized.load()),
        done(other.done.load()) {}
};
using Slot = ReadAheadSlot;

struct ReadAhead {
  SpinLock mutex;
  std::condition_variable_any work;      // to workers: a pass to take, a pause ended, or the end
  std::condition_variable_any done;      // to the main thread: the front slot is done, or no pass runs
  std::condition_variable_any large;     // to workers waiting for their turn at a large file
  std::deque<Slot> slots;                // handed in and not yet printed; slots[0] is pass `first`
  std::uint64_t first = 0;               // passes before it have been printed
  std::uint64_t next_take = 0;           // the pass the next free worker takes
  std::atomic<std::uint64_t> handed{0};  // first + slots.size(), read without the mutex
  std::uint64_t sized = 0;               // passes before it are sized
  std::uint64_t ended = 0;               // passes before it are done
  std::size_t running = 0;               // passes taken and not yet done
  std::size_t idle = 0;                  // workers asleep, waiting for a pass
  std::size_t spinning = 0;              // workers awake and free, about to take the next pass
  bool main_waits = false;               // the main thread waits on done
  std::size_t window = 0;                // most slots at once
  std::size_t wake_batch = WAKE_BATCH;   // passes that wait before a sleeping worker is woken
  bool spin = false;                     // a thread that waits spins a while first: the main thread and a busy worker
                                         // leave a processor spare
  bool paused = false;                   // no pass is taken while the main thread runs one alone
  bool stopping = false;
  bool large_busy = false;                    // a large file is being read
  std::set<std::uint64_t> large_waiting;      // passes waiting to read their large file, in order
  std::atomic<std::size_t> large_waiters{0};  // large_waiting.size(), read without the mutex
  std::vector<Slot> due;                      // the main thread's: slots taken off to be printed
  std::atomic<bool> stop{false};              // the run ends: passes give up between pieces
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  std::vector<std::thread> threads;
};

namespace {

// Moves sized and ended past the slots that have got there; called with the mutex held.
void advance(ReadAhead& a) {
  while (a.sized < a.first + a.slots.size() && a.slots[a.sized - a.first].sized) ++a.sized;
  const std::uint64_t was = a.ended;
  while (a.ended < a.first + a.slots.size() && a.slots[a.ended - a.first].done) ++a.ended;
  if (!a.large_waiting.empty()) a.large.notify_all();
  if (a.ended != was) host::sys::passes_ended(a.ended);
}

void work(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> buffer) {
  Lock lock(a.mutex);
  for (;;) {
    // One free worker at a time stays awake for the next pass, where a processor is spare for it;
    // the others sleep until woken.
    if (a.spin && !a.stopping && a.next_take == a.first + a.slots.size() && a.spinning == 0) {
      const std::uint64_t taken = a.next_take;
      ++a.spinning;
      lock.unlock();
      spin_briefly([&a, taken] { return a.handed.load(std::memory_order_acquire) > taken || a.stop.load(); });
      lock.lock();
      --a.spinning;
    }
    ++a.idle;
    a.work.wait(lock, [&a] { return a.stopping || (!a.paused && a.next_take < a.first + a.slots.size()); });
    --a.idle;
    if (a.stopping) return;
    const std::uint64_t seq = a.next_take++;
    Slot& slot = a.slots[seq - a.first];
    ++a.running;
    // Passes pile up faster than the awake workers take them: wake one more, so that the main
    // thread need not.
    if (a.idle > 0 && a.first + a.slots.size() - a.next_take >= a.wake_batch) a.work.notify_one();
    lock.unlock();
    host::sys::pass_turn(seq);
    Reader reader{buffer, &a, seq, &slot};
    PassResult result;
    std::exception_ptr error;
    try {
      result = slot.pass(reader);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    --a.running;
    slot.result = std::move(result);
    slot.error = error;
    slot.sized = slot.done = true;
    advance(a);
    if (a.main_waits && (seq == a.first || (a.paused && a.running == 0))) a.done.notify_one();
  }
}

void stop_all(ReadAhead& a) {
  a.stop = true;
  a.stopping = true;
  a.work.notify_all();
  a.large.notify_all();
  a.done.notify_all();
  host::sys::passes_ended(UINT64_MAX);  // nobody waits any longer for a pass that will not run
}

// Runs a pass again on the main thread, alone, as the one-at-a-time program opens it: no worker
// holds a file or a lock meanwhile. Called without the lock.
void run_alone(ReadAhead& a, Slot& slot, std::span<std::uint8_t, READ_CHUNK> own_buffer, std::uint64_t seq) {
  Lock lock(a.mutex);
  a.paused = true;
  a.main_waits = true;
  a.done.wait(lock, [&a] { return a.running == 0; });
  a.main_waits = false;
  lock.unlock();
  host::sys::pass_turn(seq);
  Reader here{own_buffer, nullptr, seq};
  slot.result = slot.pass(here);
  lock.lock();
  host::sys::pass_turn(a.first + a.slots.size());
  a.paused = false;
  a.work.notify_all();
}

// Prints the slots at the front that are done; with wait, once the front one is. Called with the
// lock held, which it lets go while it prints. False once nothing more is to be printed.
bool print_done(ReadAhead& a, Lock& lock, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print,
                bool wait) {
  if (wait && a.spin && !a.slots.front().done) {
    const Slot* front = &a.slots.front();
    lock.unlock();
    spin_briefly([front, &a] { return front->done.load(std::memory_order_acquire) || a.stop.load(); });
    lock.lock();
  }
  if (wait) {
    // Fewer than a batch may wait with every worker asleep: the main thread waits for them now.
    if (a.idle > 0 && a.spinning == 0 && a.next_take < a.first + a.slots.size()) a.work.notify_one();
    a.main_waits = true;
    a.done.wait(lock, [&a] { return a.stopping || a.slots.front().done; });
    a.main_waits = false;
  }
  if (a.stopping) return false;
  const std::uint64_t seq = a.first;
  while (!a.slots.empty() && a.slots.front().done) {
    a.due.push_back(std::move(a.slots.front()));
    a.slots.pop_front();
    ++a.first;
  }
  lock.unlock();
  bool go_on = true;
  std::exception_ptr error;
  for (std::size_t i = 0; i < a.due.size() && go_on && !error; ++i) {
    Slot& slot = a.due[i];
    if (slot.error) {
      error = slot.error;
      break;
    }
    if (slot.result.retry_alone) run_alone(a, slot, own_buffer, seq + i);
    go_on = print(slot.result);
  }
  a.due.clear();
  lock.lock();
  if (!go_on || error) stop_all(a);
  if (error) {
    lock.unlock();
    std::rethrow_exception(error);
  }
  return go_on;
}

// Waits for the other thread of the pair to finish its short step (a read, a fold) without a
// system call, and gives the processor up only after a long wait.
template <class Done>
void wait_awake(Done done) {
  while (!spin_briefly(done)) std::this_thread::yield();
}

// A large file's pieces, read in turns by two threads: each reads a few pieces in a row into its
// own buffers and folds them there, in its own cache, while the other reads the next few. The reads
// keep their order, front to back, and the pieces' registers are joined in it. A turn of several
// reads keeps the file's state in the kernel on one processor for that long: a read that follows
// one on another processor costs more.
constexpr std::size_t PIECES_PER_TURN = 4;
using TurnBuffer = std::span<std::uint8_t, PIECES_PER_TURN * READ_CHUNK>;

struct PieceReads {
  const ReadChunk& read_chunk;
  const std::atomic<bool>& stop;
  const CrcShift chunk_shift = crc_shift(READ_CHUNK);
  std::atomic<std::uint64_t> read{0};    // pieces before it have been read
  std::atomic<bool> ended{false};        // a read was short or failed: no more reads
  std::atomic<std::uint64_t> joined{0};  // pieces before it are in result
  ReadResult result;
  std::exception_ptr error;  // what a read threw, thrown again by the worker
  PieceReads(const ReadChunk& r, const std::atomic<bool>& s) : read_chunk(r), stop(s) {}
};

// Reads and folds the turns first, first + stride, ... until the file ends.
void read_pieces(PieceReads& p, TurnBuffer buffer, std::uint64_t first, std::uint64_t stride) {
  for (std::uint64_t turn = first;; turn += stride) {
    const std::uint64_t start = turn * PIECES_PER_TURN;
    // The thread of the turn before has read its pieces, or the file has ended.
    wait_awake([&p, start] { return p.read.load(std::memory_order_acquire) == start || p.ended.load(); });
    if (p.ended.load()) return;
    std::size_t counts[PIECES_PER_TURN];
    std::size_t pieces = 0;  // read, the last perhaps short
    bool failed = false;
    while (pieces < PIECES_PER_TURN) {
      const std::span<std::uint8_t> piece = buffer.subspan(pieces * READ_CHUNK, READ_CHUNK);
      try {
        failed = p.stop.load(std::memory_order_relaxed) || !p.read_chunk(piece, counts[pieces]);
      } catch (...) {
        p.error = std::current_exception();
        failed = true;
      }
      if (failed) break;
      if (counts[pieces++] != READ_CHUNK) break;
    }
    const bool last = failed || pieces < PIECES_PER_TURN || counts[pieces - 1] != READ_CHUNK;
    if (last) p.ended.store(true);
    p.read.store(start + PIECES_PER_TURN, std::memory_order_release);
    CrcPair crcs[PIECES_PER_TURN];
    for (std::size_t i = 0; i < pieces; ++i) {
      crcs[i] = CrcPair{0, 0};
      update_crcs(buffer.data() + i * READ_CHUNK, static_cast<CrcLength>(counts[i]), crcs[i].crc16, crcs[i].crc32);
    }
    wait_awake([&p, start] { return p.joined.load(std::memory_order_acquire) == start; });
    for (std::size_t i = 0; i < pieces; ++i) {
      join_crcs(p.result.crcs, crcs[i], counts[i] == READ_CHUNK ? p.chunk_shift : crc_shift(counts[i]));
      p.result.byte_count += counts[i];
    }
    if (failed) p.result.failed = true;
    p.joined.store(start + PIECES_PER_TURN, std::memory_order_release);
    if (last) return;
  }
}

// Reads a large file alone, in the turn of its pass: no other large file is read meanwhile, so
// that a disk that seeks is asked for one large file at a time, front to back. A second thread
// with a second buffer folds every other piece; without them the worker reads alone.
ReadResult read_alone(Reader& reader, const ReadChunk& read_chunk) {
  ReadAhead& a = *reader.ahead;
  Lock lock(a.mutex);
  a.large_waiting.insert(reader.seq);
  ++a.large_waiters;
  reader.slot->sized = true;
  advance(a);
  a.large.wait(lock, [&] {
    return a.stopping || (a.sized >= reader.seq && !a.large_busy && *a.large_waiting.begin() == reader.seq);
  });
  a.large_waiting.erase(reader.seq);
  --a.large_waiters;
  if (a.stopping) return ReadResult{CrcPair{}, 0, true};
  a.large_busy = true;
  lock.unlock();
  struct Turn {
    ReadAhead& a;
    ~Turn() {
      const std::lock_guard<SpinLock> held(a.mutex);
      a.large_busy = false;
      a.large.notify_all();
    }
  } turn{a};

  // A run that ends stops the read between two pieces.
  const auto read_chunk_or_stop = [&a, &read_chunk](std::span<std::uint8_t> buffer, std::size_t& count) {
    return !a.stop.load(std::memory_order_relaxed) && read_chunk(buffer, count);
  };
  // Two threads with a turn's buffers each; without them the worker reads alone.
  std::unique_ptr<std::uint8_t[]> buffers[2] = {host::sys::allocate(TurnBuffer::extent),
                                                host::sys::allocate(TurnBuffer::extent)};
  if (!buffers[0] || !buffers[1]) return read_pass(reader.buffer, read_chunk_or_stop);
  PieceReads pieces(read_chunk, a.stop);
  std::thread helper;
  try {
    helper = std::thread(
        [&pieces, seq = reader.seq](TurnBuffer buffer) {
          host::sys::pass_turn(seq);  // its calls count as the pass's own
          read_pieces(pieces, buffer, 1, 2);
        },
        TurnBuffer(buffers[1].get(), TurnBuffer::extent));
  } catch (const std::system_error&) {
    return read_pass(reader.buffer, read_chunk_or_stop);
  } catch (const std::bad_alloc&) {
    return read_pass(reader.buffer, read_chunk_or_stop);
  }
  read_pieces(pieces, TurnBuffer(buffers[0].get(), TurnBuffer::extent), 0, 2);
  helper.join();
  if (pieces.error) std::rethrow_exception(pieces.error);
  if (!pieces.result.failed) pieces.result.crcs.crc32 = ~pieces.result.crcs.crc32;
  return pieces.result;
}

}  // namespace

ReadResult read_file_ahead(Reader& reader, std::uint64_t size, const ReadChunk& read_chunk) {
  if (size > LARGE_FILE) return read_alone(reader, read_chunk);
  reader.slot->sized = true;
  if (reader.ahead->large_waiters > 0) {
    // A large file behind this one may now take its turn.
    const std::lock_guard<SpinLock> lock(reader.ahead->mutex);
    advance(*reader.ahead);
  }
  return read_pass(reader.buffer, read_chunk);
}

void ReadAheadEnd::operator()(ReadAhead* ahead) const {
  const std::unique_ptr<ReadAhead> owned(ahead);
  {
    const std::lock_guard<SpinLock> lock(ahead->mutex);
    stop_all(*ahead);
  }
  for (std::thread& thread : ahead->threads) thread.join();
}

ReadAheadPtr start_read_ahead() {
  std::size_t wanted = jobs_asked();
  if (wanted == 0) wanted = std::min(2 * host::processors(), DEFAULT_WORKERS);
  const std::size_t spare = host::spare_descriptors();
  if (spare != SIZE_MAX)
    wanted = std::min(wanted, spare > DESCRIPTORS_KEPT ? (spare - DESCRIPTORS_KEPT) / DESCRIPTORS_PER_WORKER : 0);
  if (wanted <= 1) return nullptr;

  ReadAheadPtr ahead(std::make_unique<ReadAhead>().release());
  ReadAhead& a = *ahead;
  // A test build that keeps calls in turn may hold the main thread until every pass handed out has
  // ended: no pass may then wait for a batch.
  if (host::sys::keeps_turns()) a.wake_batch = 1;
  a.spin = host::processors() > 2;
  // As many as can be had: a thread or a buffer that cannot be made leaves the run with fewer.
  for (std::size_t i = 0; i < wanted; ++i) {
    std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
    if (!buffer) break;
    try {
      a.buffers.push_back(std::move(buffer));
      a.threads.emplace_back(work, std::ref(a),
                             std::span<std::uint8_t, READ_CHUNK>(a.buffers.back().get(), READ_CHUNK));
    } catch (const std::bad_alloc&) {
      break;
    } catch (const std::system_error&) {
      break;
    }
  }
  if (a.threads.empty()) return nullptr;
  a.window = a.threads.size() * WAITING_PER_WORKER;
  return ahead;
}

void read_ahead(ReadAhead& a, FilePass pass, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print) {
  Lock lock(a.mutex);
  if (a.stopping) return;
  while (a.slots.size() >= a.window)
    if (!print_done(a, lock, own_buffer, print, true)) return;
  a.slots.emplace_back(std::move(pass));
  a.handed.store(a.first + a.slots.size(), std::memory_order_release);
  // A free worker that is awake takes it, and wakes more when more wait; a busy one takes it when its
  // pass ends. A sleeping one is woken only once a batch waits: a wake costs the main thread more
  // than the pass it hands over, and the main thread is what a run of small cached files waits for.
  // (The main thread makes sure of a worker before it waits for one.)
  const std::uint64_t waiting = a.first + a.slots.size() - a.next_take;
  if (a.idle > 0 && a.spinning == 0 && waiting >= a.wake_batch) a.work.notify_one();
  if (a.slots.front().done && !print_done(a, lock, own_buffer, print, false)) return;
  const std::uint64_t handed = a.first + a.slots.size();
  lock.unlock();
  host::sys::pass_turn(handed);
}

void finish_read_ahead(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print) {
  Lock lock(a.mutex);
  while (!a.stopping && !a.slots.empty())
    if (!print_done(a, lock, own_buffer, print, true)) return;
}
