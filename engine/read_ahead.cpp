// The workers that read ahead. The main thread hands in passes in the order of the searches, in
// batches, by moving on the count of passes published; each worker takes the next batch by moving on
// the count of passes taken, runs its passes with a read buffer of its own and leaves each result in
// the pass's slot; the main thread prints the slots front to back, each once it is done. Neither
// takes the lock while passes flow: only a thread that goes to sleep, and one that wakes a sleeper.
// At most WAITING_PER_WORKER passes per worker, and WAITING_BYTES of them, wait to be printed, so
// memory grows neither with the files nor with the length of their paths. Every thread that waits
// sleeps on a condition variable.
#include "engine/read_ahead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "engine/pass_observer.h"
#include "engine/pieces.h"
#include "engine/store_before_load.h"
#include "engine/worker_count.h"
#include "host/capacity.h"
#include "host/thread.h"

namespace {

// On one processor the workers only take its time from the main thread while the files come from
// the cache; they pay once reads wait for the disk. Without FENSUM_JOBS there are none until the
// main thread has waited WAITS_BEFORE_WORKERS times over WAIT_CHECKS matches (a read from the disk
// waits once; a run from the cache waits a few times in 100,000 files).
constexpr std::uint64_t WAITS_BEFORE_WORKERS = 8;
constexpr std::size_t WAIT_CHECKS = 64;
// Four batches per worker: while each worker runs a batch, the front one among them, the main thread
// hands in and prints the others' without waiting; a result is a few hundred bytes.
constexpr std::size_t WAITING_PER_WORKER = 128;
// What the passes not yet printed may hold in all, however long their paths (a current directory
// hundreds of kilobytes deep): about their paths and their blocks' texts. Passes of a few hundred
// bytes fill the ring long before this.
constexpr std::size_t WAITING_BYTES = 1u << 20;
// A result printed keeps its strings, for the worker that fills its slot next to let go of, only
// up to this size; a larger one is let go of at once.
constexpr std::size_t KEPT_BYTES = 4096;
// Passes the main thread gathers before it hands them to the workers under the lock, and most
// passes a worker takes at once: a lock and a wake cost more than a small cached file's pass, and
// smaller batches wake workers more often for less.
constexpr std::size_t BATCH = 32;
// Passes published and not yet taken past which the main thread wakes a worker although others
// are awake: those are not keeping up.
constexpr std::size_t WAKE_BACKLOG = 2 * BATCH;
// A worker's stack, besides its read buffer, which lies on it: both are given back as the worker
// ends. Its deepest calls (a pass's open, the formatting of a block) take a few kilobytes; the
// host's default (8 MiB) would take the room of a search's listing in a limited address space.
constexpr std::size_t THREAD_STACK = 128u << 10;
// What a worker's pass holds, for paths of ordinary length: its strings, its directory lookups.
constexpr std::size_t PASS_BYTES = 64u << 10;
// The observer set by observe_passes, for the pools made from then on.
const PassObserver* pass_observer = nullptr;

}  // namespace

// One pass in the ring: its slot is used again for the pass ring.size() passes later, once this
// one has been printed.
struct alignas(64) ReadAheadSlot {
  FilePass pass;
  std::size_t bytes = 0;  // what the pass holds, as read_ahead was told (the main thread's)
  PassResult result;
  std::exception_ptr error;       // what the pass threw, thrown again in its turn
  std::atomic<bool> done{false};  // the pass has ended: result and error are its own, the slot the main thread's
};
using Slot = ReadAheadSlot;

// The pool's state. Pass k is in ring[k % ring.size()]; the passes from first to handed are the
// main thread's to print, those from next_take to published the workers' to take.
struct ReadAhead {
  std::vector<Slot> ring;         // its size: most passes handed in and not printed
  std::uint64_t first = 0;        // passes before it have been printed (the main thread's)
  std::uint64_t handed = 0;       // passes before it are in the ring (the main thread's)
  std::size_t waiting_bytes = 0;  // bytes of the passes in the ring (the main thread's)
  std::size_t batch = BATCH;      // passes gathered before they are published

  // Moved on without the lock; a thread that sleeps looks at them under it.
  std::atomic<std::uint64_t> published{0};  // passes before it may be taken (the main thread moves it)
  std::atomic<std::uint64_t> next_take{0};  // the pass the next worker takes
  std::atomic<std::size_t> running{0};      // workers awake: running passes, or about to sleep
  std::atomic<std::size_t> idle{0};         // workers asleep for passes

  std::mutex mutex;                                // for what follows, and for every sleep and wake
  std::condition_variable work;                    // to the workers: passes to take, or the run ends
  std::condition_variable main;                    // to the main thread: its front pass has ended, or no worker runs
  const std::function<void()>* task = nullptr;     // what idle workers join: a large file's pieces
  std::size_t task_seats = 0;                      // workers that may still join it
  std::size_t task_workers = 0;                    // workers in it
  std::uint64_t task_place = 0;                    // its pass's place in the run
  std::atomic<bool> paused{false};                 // no pass is started while the main thread runs one alone
  std::atomic<bool> stop{false};                   // the run ends: workers leave, passes not started are given up
  std::atomic<std::uint64_t> awaited{UINT64_MAX};  // the pass the main thread sleeps for

  std::size_t wanted = 0;           // workers asked for, as descriptors allow
  bool until_waits = false;         // one processor: no workers until the main thread has waited
  std::uint64_t waits = 0;          // the main thread's waits when they were last looked at
  std::size_t matches_checked = 0;  // matches since then
  bool started = false;             // the workers have been made, or could not be
  bool limited = false;             // the address space is limited: the workers end with each file name
  std::vector<host::Thread> threads;
  const PassObserver* observer = nullptr;  // none: nothing keeps the passes in turn
};

namespace {

Slot& slot_of(ReadAhead& a, std::uint64_t seq) { return a.ring[seq % a.ring.size()]; }

// What the observer, if any, is told: the calling thread runs pass place (on the main thread
// between passes, place passes have been handed out), and pass has ended.
void tell_turn(const ReadAhead& a, std::uint64_t place) {
  if (a.observer != nullptr) a.observer->turn(place);
}
void tell_ended(const ReadAhead& a, std::uint64_t pass) {
  if (a.observer != nullptr) a.observer->ended(pass);
}

// Wakes one worker asleep for passes. A worker that is about to sleep has looked for passes under
// the lock, and sleeps only as it lets go of it: once the lock has been had here, it sleeps and is
// woken, or has seen what was published before.
void wake_one(ReadAhead& a) {
  { const std::lock_guard lock(a.mutex); }
  a.work.notify_one();
}

// Lets the workers take the passes gathered so far. A worker asleep is woken only where none is
// awake, where more than WAKE_BACKLOG passes wait to be taken, or with wake_now (the main thread is
// about to wait for them): a worker awake takes the next batch as it ends its own, and wakes
// another while passes are left, so the main thread, which hands in a batch every few dozen
// microseconds, neither takes the lock nor pays a wake (a system call that sends an interrupt) for
// each. The count published is stored before the sleepers are counted, and a worker counts itself
// asleep before it looks at that count (store_before_load): either it sees the passes or it is
// counted here.
void publish(ReadAhead& a, bool wake_now) {
  if (a.published.load() == a.handed && !wake_now) return;
  a.published.store(a.handed);
  store_before_load();
  const std::uint64_t taken = a.next_take.load();
  if (a.idle.load() > 0 && taken < a.handed && (wake_now || a.running.load() == 0 || a.handed - taken > WAKE_BACKLOG))
    wake_one(a);  // the worker woken wakes another while passes are left
}

// Takes the next batch of what is published, without the lock, as start and count: false where
// nothing is left to take, or no pass may start.
bool take_batch(ReadAhead& a, std::uint64_t& start, std::uint64_t& count) {
  start = a.next_take.load();
  for (;;) {
    const std::uint64_t published = a.published.load();
    if (start >= published || a.paused.load() || a.stop.load()) return false;
    count = std::min<std::uint64_t>(published - start, BATCH);
    if (a.next_take.compare_exchange_weak(start, start + count)) return true;
  }
}

// Runs pass seq of a batch taken; a run that ends gives up the passes not yet started.
void run_pass(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> buffer, std::uint64_t seq) {
  Slot& slot = slot_of(a, seq);
  bool again = false;  // the pass runs again alone, and ends with that run
  if (!a.stop.load()) {
    tell_turn(a, seq);
    Reader reader{buffer, &a};
    try {
      slot.result = slot.pass(reader);
      again = slot.result.again != Again::no;
    } catch (...) {
      slot.error = std::current_exception();
    }
  }
  if (!again) tell_ended(a, seq);
  // The main thread sets awaited before it looks at done, under the lock, and this thread sets done
  // before it looks at awaited: either it sees done or it is woken, under the lock, which a pass
  // takes only then: taken for every pass, the lock would make the workers sleep on it. Each
  // side's store is kept before its load (store_before_load).
  slot.done.store(true);  // the slot is the main thread's from here on
  store_before_load();
  if (a.awaited.load() == seq) {
    const std::lock_guard lock(a.mutex);
    a.main.notify_one();
  }
}

// Runs the task the main thread shares (on_workers), with lock held before and after.
void join_task(ReadAhead& a, std::unique_lock<std::mutex>& lock) {
  --a.task_seats;
  ++a.task_workers;
  const std::function<void()>& task = *a.task;
  const std::uint64_t place = a.task_place;
  lock.unlock();
  tell_turn(a, place);
  task();
  lock.lock();
  if (--a.task_workers == 0) a.main.notify_one();
}

// Runs the passes of a batch taken, start to start + count.
void run_batch(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> buffer, std::uint64_t start, std::uint64_t count) {
  for (std::uint64_t seq = start; seq < start + count; ++seq) {
    if (a.paused.load()) {
      // The main thread runs a pass alone: this worker waits, holding no file, until it has, and
      // meanwhile joins its task, if it shares one.
      std::unique_lock lock(a.mutex);
      --a.running;
      a.main.notify_one();
      for (;;) {
        a.work.wait(lock, [&a] { return !a.paused.load() || a.stop.load() || a.task_seats > 0; });
        if (a.stop.load() || a.task_seats == 0) break;
        join_task(a, lock);
      }
      ++a.running;
    }
    run_pass(a, buffer, seq);
  }
}

void work(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> buffer) {
  host::own_descriptor_table();
  host::own_credentials();
  ++a.running;
  for (;;) {
    std::uint64_t start = 0, count = 0;
    if (take_batch(a, start, count)) {
      if (start + count < a.published.load() && a.idle.load() > 0) wake_one(a);
      run_batch(a, buffer, start, count);
      continue;
    }
    // Nothing to take: asleep until passes are published, the main thread shares a task, or the run
    // ends. A worker that goes to sleep while the main thread waits to run a pass alone tells it.
    std::unique_lock lock(a.mutex);
    --a.running;
    if (a.paused.load()) a.main.notify_one();
    ++a.idle;
    store_before_load();  // before what is published is looked at (publish)
    a.work.wait(lock,
                [&a] { return a.stop.load() || a.task_seats > 0 || (!a.paused.load() && a.next_take < a.published); });
    --a.idle;
    ++a.running;
    if (a.stop.load()) return;
    if (a.task_seats > 0) join_task(a, lock);
  }
}

void stop_all(ReadAhead& a) {
  {
    const std::lock_guard lock(a.mutex);
    a.stop.store(true);
    // Passes not taken, or not run again alone, will not run: an observer waits for none of them.
    for (std::uint64_t seq = a.first; seq < a.handed; ++seq) tell_ended(a, seq);
    a.next_take.store(a.handed);
    a.published.store(a.handed);
  }
  a.work.notify_all();
}

// Runs task on the main thread and at once on up to most workers, all of them idle while a large
// file's pass runs, and returns once each has left it. place: the pass's.
void on_workers(ReadAhead& a, const std::function<void()>& task, std::size_t most, std::uint64_t place) {
  {
    const std::lock_guard lock(a.mutex);
    a.task = &task;
    a.task_seats = std::min(most, a.threads.size());
    a.task_place = place;
  }
  if (most > 0) a.work.notify_all();
  task();
  std::unique_lock lock(a.mutex);
  a.task_seats = 0;  // a worker that wakes only now has nothing to join
  a.main.wait(lock, [&a] { return a.task_workers == 0; });
  a.task = nullptr;
}

// The threads that read the pieces of the large file of pass place: the main thread and the idle
// workers.
PieceReaders piece_readers(ReadAhead& a, std::uint64_t place) {
  return PieceReaders{a.threads.size(), [&a, place](const std::function<void()>& task, std::size_t most) {
                        on_workers(a, task, most, place);
                      }};
}

// Runs a pass again on the main thread, alone, with no worker holding a file meanwhile: its open's
// second try, which the one-at-a-time program makes at once, the reading of the program's own
// output at its turn, or of a file that a worker found large.
void run_alone(ReadAhead& a, Slot& slot, std::span<std::uint8_t, READ_CHUNK> own_buffer, std::uint64_t seq) {
  {
    std::unique_lock lock(a.mutex);
    a.paused.store(true);
    // An observer that keeps the passes in turn holds the workers' calls of later passes until
    // this one has ended, its second run too: they may be waiting on it.
    if (a.observer == nullptr) a.main.wait(lock, [&a] { return a.running == 0; });
  }
  tell_turn(a, seq);
  Reader here{own_buffer, nullptr, slot.result.again};
  const PieceReaders readers = piece_readers(a, seq);
  if (slot.result.again == Again::large) here.pieces = &readers;  // as a file its search found large
  slot.result = slot.pass(here);
  tell_ended(a, seq);
  tell_turn(a, a.handed);
  {
    const std::lock_guard lock(a.mutex);
    a.paused.store(false);
  }
  a.work.notify_all();
}

// Prints the passes at the front that are done; with wait, once the front one is. False once
// nothing more is to be printed.
bool print_done(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print, bool wait) {
  if (wait && !slot_of(a, a.first).done.load()) {
    publish(a, true);
    // The front pass, and those up to a batch past it: woken for each pass at the front, the main
    // thread would hand in and publish one pass at a time, and the workers take them so.
    const std::uint64_t last = std::min(a.first + a.batch, a.handed) - 1;
    std::unique_lock lock(a.mutex);
    for (const std::uint64_t seq : {last, a.first}) {
      a.awaited = seq;
      store_before_load();  // before done is looked at (run_pass)
      a.main.wait(lock, [&a, seq] { return slot_of(a, seq).done.load(); });
    }
    a.awaited = UINT64_MAX;
  }
  bool go_on = true;
  while (go_on && a.first < a.handed && slot_of(a, a.first).done.load()) {
    Slot& slot = slot_of(a, a.first);
    if (slot.error) {
      const std::exception_ptr error = slot.error;
      stop_all(a);
      std::rethrow_exception(error);
    }
    if (slot.result.again != Again::no) run_alone(a, slot, own_buffer, a.first);
    go_on = print(slot.result);
    // The result's strings are let go by the worker that fills the slot next, which made them;
    // large ones now.
    if (slot.bytes > KEPT_BYTES) {
      const PassResult released = std::move(slot.result);  // takes the strings with it
    }
    a.waiting_bytes -= slot.bytes;
    slot.pass = nullptr;
    slot.done.store(false);
    ++a.first;
  }
  if (!go_on) stop_all(a);
  return go_on;
}

// Runs a pass on the main thread once every pass before it has been printed: a large file, read
// with no other pass reading meanwhile, in pieces by the idle workers (read_pieces).
void run_here(ReadAhead& a, FilePass& pass, std::uint64_t size, std::span<std::uint8_t, READ_CHUNK> own_buffer,
              const PrintPass& print) {
  while (a.first < a.handed)
    if (!print_done(a, own_buffer, print, true)) return;
  const std::uint64_t seq = a.handed;
  tell_turn(a, seq);
  const PieceReaders readers = piece_readers(a, seq);
  Reader here{own_buffer};
  here.pieces = &readers;
  here.size = size;
  PassResult result = pass(here);
  tell_ended(a, seq);
  a.first = a.handed = seq + 1;
  {
    // Taken before published, so that no worker takes the pass that ran here.
    const std::lock_guard lock(a.mutex);
    a.next_take.store(a.handed);
    a.published.store(a.handed);
  }
  tell_turn(a, a.handed);
  if (!print(result)) stop_all(a);
}

}  // namespace

void ReadAheadEnd::operator()(ReadAhead* ahead) const {
  const std::unique_ptr<ReadAhead> owned(ahead);
  stop_all(*ahead);
  ahead->threads.clear();  // joins them
}

namespace {

// What reading ahead takes for each worker besides what one file at a time takes: its stack, read
// buffer, slots of the ring and what its pass holds; and, for all of them, what may wait to be
// printed (WAITING_BYTES).
constexpr std::size_t WORKER_BYTES = THREAD_STACK + READ_CHUNK + WAITING_PER_WORKER * sizeof(Slot) + PASS_BYTES;

// Makes the workers, as many as were asked for and fit and can be made; false when there are none.
bool start_workers(ReadAhead& a) {
  // In a limited address space (ulimit -v) reading ahead takes what fits in what is left once the
  // search has listed its directory; with too little left, this file name's matches are read one at
  // a time.
  const std::size_t spare = host::spare_address_space();
  if (spare != SIZE_MAX) {
    a.limited = true;
    host::share_one_heap();
  }
  const std::size_t workers = workers_that_fit(a.wanted, spare, WORKER_BYTES, WAITING_BYTES);
  if (workers <= 1) return false;
  try {
    a.ring = std::vector<Slot>(workers * WAITING_PER_WORKER);
    a.threads.reserve(workers);  // a thread made is never let go of before the pool ends it
  } catch (const std::bad_alloc&) {
    return false;
  }
  // As many as can be had: a thread that cannot be made leaves the run with fewer. Each reads into
  // a buffer on its own stack, which leaves nothing of the worker's on the heap when it ends.
  for (std::size_t i = 0; i < workers; ++i) {
    host::Thread thread = host::start_thread(THREAD_STACK + READ_CHUNK, [&a] {
      std::array<std::uint8_t, READ_CHUNK> buffer;
      work(a, buffer);
    });
    if (!thread) break;
    a.threads.push_back(std::move(thread));
  }
  return !a.threads.empty();
}

}  // namespace

ReadAheadPtr start_read_ahead() {
  const WorkerPlan plan =
      plan_workers(WorkerInputs{std::getenv("FENSUM_JOBS"), host::processors(), host::spare_descriptors()});
  if (plan.workers <= 1) return nullptr;

  ReadAheadPtr ahead(std::make_unique<ReadAhead>().release());
  ahead->wanted = plan.workers;
  ahead->until_waits = plan.until_waits;
  ahead->waits = host::thread_waits();
  // An observer that keeps the passes in turn may hold the main thread until every pass handed in
  // has ended: each pass is published at once.
  ahead->observer = pass_observer;
  if (ahead->observer != nullptr) ahead->batch = 1;
  return ahead;
}

namespace {

// Ends the workers, with nothing left to read, and lets go of their stacks (with their buffers) and
// the ring: in a limited address space the next search has their room, and the next match makes them
// again.
void end_workers(ReadAhead& a) {
  {
    const std::lock_guard lock(a.mutex);
    a.stop.store(true);
  }
  a.work.notify_all();
  a.threads.clear();  // joins them, and gives their stacks back
  a.ring = std::vector<Slot>();
  a.stop.store(false);
  a.started = false;
}

}  // namespace

namespace {

// Whether the main thread waits for the disk, by how often it has waited over the last WAIT_CHECKS
// matches: from then on workers read. Looked at every WAIT_CHECKS matches, since each look is a
// system call.
bool main_thread_waits(ReadAhead& a) {
  if (!a.until_waits) return true;
  if (++a.matches_checked < WAIT_CHECKS) return false;
  a.matches_checked = 0;
  const std::uint64_t waits = host::thread_waits();
  const bool waited = waits >= a.waits + WAITS_BEFORE_WORKERS;
  a.waits = waits;
  if (waited) a.until_waits = false;
  return waited;
}

}  // namespace

bool workers_at_hand(ReadAhead& a) {
  if (!a.started) {
    if (!main_thread_waits(a)) return false;
    a.started = true;
    start_workers(a);
  }
  return !a.threads.empty();
}

bool workers_reading(const ReadAhead& a) { return a.started && !a.threads.empty(); }

bool keeps_passes_in_turn(const ReadAhead& a) { return a.observer != nullptr; }

bool keeps_directories_in_turn(const ReadAhead& a) {
  return a.observer != nullptr && !a.observer->directories_in_any_order;
}

void read_ahead(ReadAhead& a, FilePass pass, std::size_t bytes, std::uint64_t size,
                std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print) {
  if (a.stop.load()) return;
  if (size > LARGE_FILE) {
    run_here(a, pass, size, own_buffer, print);
    return;
  }
  const std::uint64_t seq = a.handed;
  // A pass is handed in once its slot is free and, unless none waits, once its bytes fit.
  while (seq >= a.first + a.ring.size() || (seq > a.first && a.waiting_bytes + bytes > WAITING_BYTES))
    if (!print_done(a, own_buffer, print, true)) return;
  Slot& slot = slot_of(a, seq);
  slot.pass = std::move(pass);
  slot.bytes = bytes;
  slot.error = nullptr;
  a.waiting_bytes += bytes;
  a.handed = seq + 1;
  if (a.handed - a.published >= a.batch) publish(a, a.batch == 1);
  if (slot_of(a, a.first).done.load() && !print_done(a, own_buffer, print, false)) return;
  tell_turn(a, a.handed);
}

void finish_read_ahead(ReadAhead& a, std::span<std::uint8_t, READ_CHUNK> own_buffer, const PrintPass& print) {
  while (!a.stop.load() && a.first < a.handed)
    if (!print_done(a, own_buffer, print, true)) return;
  if (a.limited && !a.stop.load()) end_workers(a);
}

void observe_passes(const PassObserver* observer) { pass_observer = observer; }
