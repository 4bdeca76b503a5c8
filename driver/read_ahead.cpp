// The workers that read ahead. The main thread hands in passes in the order of the searches; each
// worker takes the next one, runs it with a read buffer of its own and leaves its result in the
// pass's slot; the main thread prints the slots front to back, each once it is done. At most
// WAITING_PER_WORKER passes per worker, and WAITING_BYTES of them, wait to be printed, so memory
// grows neither with the files nor with the length of their paths.
#include "driver/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
// Enough that a worker held up for a while (its processor taken away) seldom stops the main thread
// handing passes to the others; a result is a few hundred bytes.
constexpr std::size_t WAITING_PER_WORKER = 32;
// What the passes not yet printed may hold in all, however long their paths (a current directory
// hundreds of kilobytes deep): about their paths and their blocks' texts. Passes of a few hundred
// bytes fill the ring long before this.
constexpr std::size_t WAITING_BYTES = 1u << 20;
// A result printed keeps its strings, for the worker that fills its slot next to let go of, only
// up to this size; a larger one is let go of at once.
constexpr std::size_t KEPT_BYTES = 4096;
// Passes that wait before a sleeping worker is woken for them.
constexpr std::size_t WAKE_BATCH = 4;
// A worker's stack. Its deepest calls (a pass's open, the formatting of a block) take a few
// kilobytes; the host's default (8 MiB) would take the room of a search's listing in a limited
// address space.
constexpr std::size_t THREAD_STACK = 128u << 10;
// What a worker's pass holds, for paths of ordinary length: its strings, its directory lookups.
constexpr std::size_t PASS_BYTES = 64u << 10;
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

// What a thread sleeps on: a count that whoever wakes it moves on. Used only by a thread that
// really sleeps and by one that wakes it, which looks first whether anyone sleeps. On Linux the
// count's own wait, a futex; elsewhere a mutex and a condition variable, since the C++ library's
// wait without a futex (GCC 12's, MinGW's) can miss a wake.
class Event {
 public:
  std::uint32_t seen() const { return count_.load(); }
#if defined(__linux__)
  void wait(std::uint32_t seen) { count_.wait(seen); }
  void move_on(bool all) {
    count_.fetch_add(1);
    if (all)
      count_.notify_all();
    else
      count_.notify_one();
  }

 private:
#else
  void wait(std::uint32_t seen) {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [this, seen] { return count_.load() != seen; });
  }
  void move_on(bool all) {
    {
      const std::lock_guard lock(mutex_);
      count_.fetch_add(1);
    }
    if (all)
      moved_.notify_all();
    else
      moved_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable moved_;
#endif
  std::atomic<std::uint32_t> count_{0};
};

}  // namespace

// One pass in the ring: its slot is used again for the pass ring.size() passes later, once this
// one has been printed. sized and done hold the number of the pass plus one, so that a slot tells
// of the pass it now holds and of no other.
struct alignas(64) ReadAheadSlot {
  FilePass pass;
  std::size_t bytes = 0;  // what the pass holds, as read_ahead was told (the main thread's)
  PassResult result;
  std::exception_ptr error;             // what the pass threw, thrown again in its turn
  std::atomic<std::uint64_t> sized{0};  // the pass knows whether its file is large, or has ended
  std::atomic<std::uint64_t> done{0};   // the pass has ended: result and error are its own
};
using Slot = ReadAheadSlot;

// The pool's state. The passes go through without a lock: the main thread hands pass k in by
// filling its slot, ring[k % ring.size()], and moving handed past it, a free worker takes it by
// moving next_take past it, and the main thread prints it once its slot says done. A thread with nothing to do
// spins a while where processors are spare, then sleeps on its event until another moves it on.
// Only large files and a test build's turns take the mutex.
struct ReadAhead {
  std::vector<Slot> ring;                   // its size: most passes handed in and not printed
  std::atomic<std::uint64_t> first{0};      // passes before it have been printed
  std::atomic<std::uint64_t> handed{0};     // passes before it have been handed in
  std::atomic<std::uint64_t> next_take{0};  // the pass the next free worker takes
  std::atomic<std::size_t> running{0};      // passes taken and not yet done, and workers about to take one
  std::atomic<bool> paused{false};          // no pass is taken while the main thread runs one alone
  std::atomic<bool> stop{false};            // the run ends: workers leave, passes give up between pieces

  Event work_event;                      // moved on to wake sleeping workers
  std::atomic<std::size_t> sleeping{0};  // workers asleep, or about to sleep, on work_event
  std::atomic<std::size_t> spinning{0};  // free workers awake, about to take the next pass
  Event main_event;                      // moved on to wake the main thread
  std::atomic<bool> main_waits{false};   // the main thread sleeps, or is about to, on main_event

  std::size_t waiting_bytes = 0;        // bytes of the passes handed in and not yet printed (the main thread's)
  std::size_t wake_batch = WAKE_BATCH;  // passes that wait before a sleeping worker is woken
  bool spin = false;                    // a thread that waits spins a while first
  std::size_t spinners = 1;             // free workers that may spin at once

  std::mutex mutex;                           // for what follows
  std::condition_variable large;              // to workers waiting for their turn at a large file
  std::uint64_t sized = 0;                    // passes before it are sized
  std::uint64_t ended = 0;                    // passes before it have ended (kept in a test build only)
  bool large_busy = false;                    // a large file is being read
  std::set<std::uint64_t> large_waiting;      // passes waiting to read their large file, in order
  std::atomic<std::size_t> large_waiters{0};  // large_waiting.size(), read without the mutex
  bool keeps_turns = false;                   // a test build that keeps calls in turn: ended is kept

  std::size_t wanted = 0;  // workers asked for, as descriptors allow
  bool started = false;    // the workers have been made, or could not be
  bool limited = false;    // the address space is limited: the workers end with each file name
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  std::vector<std::thread> threads;
};

namespace {

Slot& slot_of(ReadAhead& a, std::uint64_t seq) { return a.ring[seq % a.ring.size()]; }

// Whether pass seq, not yet printed, has ended.
bool is_done(ReadAhead& a, std::uint64_t seq) { return slot_of(a, seq).done.load() == seq + 1; }

// Whether pass seq has got as far as mark tells (sized or done). A pass printed has got there;
// its slot may by now hold a later pass, whose filling came after first moved past seq.
bool reached(ReadAhead& a, std::uint64_t seq, std::atomic<std::uint64_t> Slot::*mark) {
  return (slot_of(a, seq).*mark).load() == seq + 1 || seq < a.first.load();
}

bool can_take(const ReadAhead& a) { return !a.paused.load() && a.next_take.load() < a.handed.load(); }

void wake_workers(ReadAhead& a, bool all) {
  if (a.sleeping.load() > 0) a.work_event.move_on(all);
}

void wake_main(ReadAhead& a) { a.main_event.move_on(false); }

// Sleeps on event until ready(): whoever makes it true moves the event on after it has, and an
// event moved on since it was read ends the sleep at once. The sleeper has said that it sleeps
// (sleeping, main_waits) before it looks, and a waker looks at that after its change: either the
// sleeper sees the change or the waker sees the sleeper.
template <class Ready>
void sleep_until(Event& event, Ready ready) {
  for (;;) {
    const std::uint32_t seen = event.seen();
    if (ready()) return;
    event.wait(seen);
  }
}

template <class Ready>
void main_sleeps_until(ReadAhead& a, Ready ready) {
  a.main_waits.store(true);
  sleep_until(a.main_event, ready);
  a.main_waits.store(false);
}

// Moves sized (and in a test build ended) past the passes that have got there, and lets the
// large files waiting for them look again; called with the mutex held.
void advance(ReadAhead& a) {
  a.sized = std::max(a.sized, a.first.load());
  const std::uint64_t handed = a.handed.load();
  while (a.sized < handed && reached(a, a.sized, &Slot::sized)) ++a.sized;
  if (!a.large_waiting.empty()) a.large.notify_all();
  if (!a.keeps_turns) return;
  const std::uint64_t was = a.ended;
  a.ended = std::max(a.ended, a.first.load());
  while (a.ended < handed && reached(a, a.ended, &Slot::done)) ++a.ended;
  if (a.ended != was) host::sys::passes_ended(a.ended);
}

void advance_if_watched(ReadAhead& a) {
  if (a.large_waiters.load() == 0 && !a.keeps_turns) return;
  const std::lock_guard lock(a.mutex);
  advance(a);
}

// Takes the next pass into seq; false once the run ends.
bool take(ReadAhead& a, std::uint64_t& seq) {
  for (;;) {
    if (a.stop.load()) return false;
    // Counted as running before paused is looked at, so that the main thread, which pauses and
    // then waits for no pass to run, never misses a worker that is about to take one.
    a.running.fetch_add(1);
    if (!a.paused.load()) {
      std::uint64_t next = a.next_take.load();
      while (next < a.handed.load())
        if (a.next_take.compare_exchange_weak(next, next + 1)) {
          seq = next;
          return true;
        }
    }
    a.running.fetch_sub(1);
    if (a.paused.load() && a.main_waits.load()) wake_main(a);
    // One free worker at a time stays awake for the next pass (more where processors are spare);
    // the others sleep until woken.
    if (a.spin) {
      const bool got =
          a.spinning.fetch_add(1) < a.spinners && spin_briefly([&a] { return can_take(a) || a.stop.load(); });
      a.spinning.fetch_sub(1);
      if (got) continue;
    }
    a.sleeping.fetch_add(1);
    sleep_until(a.work_event, [&a] { return can_take(a) || a.stop.load(); });
    a.sleeping.fetch_sub(1);
  }
}

void work(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> buffer) {
  std::uint64_t seq = 0;
  while (take(a, seq)) {
    Slot& slot = slot_of(a, seq);
    // Passes pile up faster than the awake workers take them: wake one more, so that the main
    // thread need not.
    if (a.handed.load() - a.next_take.load() >= a.wake_batch && a.spinning.load() == 0) wake_workers(a, false);
    host::sys::pass_turn(seq);
    Reader reader{buffer, &a, seq, &slot};
    PassResult result;
    std::exception_ptr error;
    try {
      result = slot.pass(reader);
    } catch (...) {
      error = std::current_exception();
    }
    slot.result = std::move(result);
    slot.error = error;
    slot.sized.store(seq + 1);
    a.running.fetch_sub(1);
    slot.done.store(seq + 1);  // the slot is the main thread's from here on
    advance_if_watched(a);
    if (a.main_waits.load() && (seq == a.first.load() || a.paused.load())) wake_main(a);
  }
}

void stop_all(ReadAhead& a) {
  a.stop.store(true);
  a.work_event.move_on(true);
  wake_main(a);
  {
    const std::lock_guard lock(a.mutex);
    a.large.notify_all();
  }
  host::sys::passes_ended(UINT64_MAX);  // nobody waits any longer for a pass that will not run
}

// Runs a pass again on the main thread, alone, with no worker holding a file or a lock meanwhile:
// its open's second try, which the one-at-a-time program makes at once, or the reading of the
// program's own output at its turn. (The passes already taken end: those before a large file have
// all been taken, so its turn comes.)
void run_alone(ReadAhead& a, Slot& slot, std::span<std::uint8_t, READ_CHUNK> own_buffer, std::uint64_t seq) {
  a.paused.store(true);
  main_sleeps_until(a, [&a] { return a.running.load() == 0 || a.stop.load(); });
  host::sys::pass_turn(seq);
  Reader here{own_buffer, nullptr, seq, nullptr, slot.result.retry_alone};
  slot.result = slot.pass(here);
  host::sys::pass_turn(a.handed.load());
  a.paused.store(false);
  wake_workers(a, true);
}

// Prints the passes at the front that are done; with wait, once the front one is. False once
// nothing more is to be printed.
bool print_done(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print, bool wait) {
  std::uint64_t first = a.first.load();
  const auto front_done = [&a, &first] { return is_done(a, first); };
  if (wait && !front_done()) {
    if (a.spin) spin_briefly([&] { return front_done() || a.stop.load(); });
    // Fewer than a batch may wait with every worker asleep: the main thread wakes one for them now.
    if (!front_done() && a.spinning.load() == 0 && can_take(a)) wake_workers(a, false);
    main_sleeps_until(a, [&] { return front_done() || a.stop.load(); });
  }
  if (a.stop.load()) return false;
  const std::uint64_t handed = a.handed.load();
  bool go_on = true;
  while (go_on && first < handed && front_done()) {
    Slot& slot = slot_of(a, first);
    if (slot.error) {
      const std::exception_ptr error = slot.error;
      stop_all(a);
      std::rethrow_exception(error);
    }
    if (slot.result.retry_alone || slot.result.at_its_turn) run_alone(a, slot, own_buffer, first);
    go_on = print(slot.result);
    // The result's strings are let go by the worker that fills the slot next, which made them;
    // large ones now.
    if (slot.bytes > KEPT_BYTES) {
      const PassResult released = std::move(slot.result);  // takes the strings with it
    }
    a.waiting_bytes -= slot.bytes;
    slot.pass = nullptr;
    a.first.store(++first);
  }
  if (!go_on) stop_all(a);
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
// one on another processor costs more. Eight pieces (256 KiB) still fit the second-level cache of
// most processors; four cost a tenth more time on a 1 GiB file here.
constexpr std::size_t PIECES_PER_TURN = 8;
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
  std::unique_lock lock(a.mutex);
  a.large_waiting.insert(reader.seq);
  ++a.large_waiters;
  reader.slot->sized.store(reader.seq + 1);
  advance(a);
  a.large.wait(lock, [&] {
    return a.stop.load() || (a.sized >= reader.seq && !a.large_busy && *a.large_waiting.begin() == reader.seq);
  });
  a.large_waiting.erase(reader.seq);
  --a.large_waiters;
  if (a.stop.load()) return ReadResult{CrcPair{}, 0, true};
  a.large_busy = true;
  lock.unlock();
  struct Turn {
    ReadAhead& a;
    ~Turn() {
      const std::lock_guard held(a.mutex);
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

OwnOutput own_output(const Reader& reader, host::Handle file) {
  if (!host::is_standard_output(file)) return OwnOutput::no;
  if (reader.ahead != nullptr) return OwnOutput::at_its_turn;
  std::fflush(stdout);  // every block before this one has been printed
  return OwnOutput::written;
}

ReadResult read_file_ahead(Reader& reader, std::uint64_t size, const ReadChunk& read_chunk) {
  if (size > LARGE_FILE) return read_alone(reader, read_chunk);
  reader.slot->sized.store(reader.seq + 1);
  advance_if_watched(*reader.ahead);  // a large file behind this one may now take its turn
  return read_pass(reader.buffer, read_chunk);
}

void ReadAheadEnd::operator()(ReadAhead* ahead) const {
  const std::unique_ptr<ReadAhead> owned(ahead);
  stop_all(*ahead);
  for (std::thread& thread : ahead->threads) thread.join();
}

namespace {

// What reading ahead with this many workers may take besides what one file at a time takes: each
// worker's stack, read buffer, slots of the ring and what its pass holds; what may wait to be
// printed; and a large file's second thread with the two threads' turns of pieces.
std::size_t pool_bytes(std::size_t workers) {
  return workers * (THREAD_STACK + READ_CHUNK + WAITING_PER_WORKER * sizeof(Slot) + PASS_BYTES) + WAITING_BYTES +
         THREAD_STACK + 2 * TurnBuffer::extent;
}

// Makes the workers, as many as were asked for and fit and can be made; false when there are none.
bool start_workers(ReadAhead& a) {
  std::size_t workers = a.wanted;
  // In a limited address space (ulimit -v) reading ahead takes at most a quarter of what is left
  // once the search has listed its directory, so that what one file at a time needs stays free;
  // with too little left, this file name's matches are read one at a time.
  if (const std::size_t spare = host::spare_address_space(); spare != SIZE_MAX) {
    a.limited = true;
    host::share_one_heap();
    while (workers > 1 && pool_bytes(workers) > spare / 4) --workers;
  }
  if (workers <= 1) return false;
  host::set_thread_stack_size(THREAD_STACK);
  a.spin = host::processors() > 2;
  // Every free worker may spin where each has a processor of its own beside the main thread's.
  a.spinners = host::processors() > workers + 1 ? workers : 1;
  a.ring = std::vector<Slot>(workers * WAITING_PER_WORKER);
  // As many as can be had: a thread or a buffer that cannot be made leaves the run with fewer.
  for (std::size_t i = 0; i < workers; ++i) {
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
  return !a.threads.empty();
}

}  // namespace

ReadAheadPtr start_read_ahead() {
  std::size_t wanted = jobs_asked();
  if (wanted == 0) wanted = std::min(2 * host::processors(), DEFAULT_WORKERS);
  const std::size_t spare = host::spare_descriptors();
  if (spare != SIZE_MAX)
    wanted = std::min(wanted, spare > DESCRIPTORS_KEPT ? (spare - DESCRIPTORS_KEPT) / DESCRIPTORS_PER_WORKER : 0);
  if (wanted <= 1) return nullptr;

  ReadAheadPtr ahead(std::make_unique<ReadAhead>().release());
  ReadAhead& a = *ahead;
  a.wanted = wanted;
  // A test build that keeps calls in turn may hold the main thread until every pass handed out has
  // ended: no pass may then wait for a batch.
  a.keeps_turns = host::sys::keeps_turns();
  if (a.keeps_turns) a.wake_batch = 1;
  return ahead;
}

namespace {

// Ends the workers, with nothing left to read, and lets go of their buffers and the ring: in a
// limited address space the next search has their room (but for the stacks that the C library
// keeps for the next threads), and the next match makes them again.
void end_workers(ReadAhead& a) {
  a.stop.store(true);
  a.work_event.move_on(true);
  for (std::thread& thread : a.threads) thread.join();
  a.threads.clear();
  a.buffers.clear();
  a.ring = std::vector<Slot>();
  a.stop.store(false);
  a.started = false;
}

}  // namespace

bool workers_at_hand(ReadAhead& a) {
  if (!a.started) {
    a.started = true;
    start_workers(a);
  }
  return !a.threads.empty();
}

void read_ahead(ReadAhead& a, FilePass pass, std::size_t bytes, std::span<std::uint8_t, READ_CHUNK> own_buffer,
                const PrintPass& print) {
  if (a.stop.load()) return;
  const std::uint64_t seq = a.handed.load();
  // A pass is handed in once its slot is free and, unless none waits, once its bytes fit.
  while (seq >= a.first.load() + a.ring.size() || (seq > a.first.load() && a.waiting_bytes + bytes > WAITING_BYTES))
    if (!print_done(a, own_buffer, print, true)) return;
  Slot& slot = slot_of(a, seq);
  slot.pass = std::move(pass);
  slot.bytes = bytes;
  a.waiting_bytes += bytes;
  a.handed.store(seq + 1);
  // A free worker that is awake takes it, and wakes more when more wait; a busy one takes it when its
  // pass ends. A sleeping one is woken only once a batch waits: a wake costs the main thread more
  // than the pass it hands over, and the main thread is what a run of small cached files waits for.
  // (The main thread makes sure of a worker before it waits for one.)
  if (seq + 1 - a.next_take.load() >= a.wake_batch && a.spinning.load() == 0) wake_workers(a, false);
  const std::uint64_t first = a.first.load();
  if (is_done(a, first) && !print_done(a, own_buffer, print, false)) return;
  host::sys::pass_turn(seq + 1);
}

void finish_read_ahead(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print) {
  while (!a.stop.load() && a.first.load() < a.handed.load())
    if (!print_done(a, own_buffer, print, true)) return;
  if (a.limited && !a.stop.load()) end_workers(a);
}
