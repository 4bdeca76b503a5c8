#include "compare/in_step.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "compare/record_fields.h"
#include "compare/side_records.h"
#include "compare/two_at_once.h"

namespace {

// One side's records on their way to the pairing: batches of length-prefixed records, what the
// side says of itself (its report without entries) and its root.
struct Channel {
  std::deque<std::string> batches;
  std::size_t bytes = 0;  // in batches
  Report shell;
  std::size_t root = 0;
  bool begun = false;         // shell and root are set
  bool ended = false;         // no more batches come
  bool broken = false;        // the side is not one to pair as it comes
  bool known_broken = false;  // so, before the pairing began
  bool done = false;          // its reading returned
};

struct Step {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> streaming{false};
  std::atomic<bool> spilling{false};  // the sides go the other way from the start
  std::atomic<bool> abandoned{false};
  bool open = false;  // the readings may begin
  Channel channels[2];
  std::size_t limit = 0;   // a side held in memory past this many bytes starts the streaming
  std::size_t window = 0;  // bytes of batches a side may have waiting
};

void abandon(Step& step) {
  const std::lock_guard lock(step.mutex);
  step.abandoned = true;
  step.changed.notify_all();
}

// The reading side of one channel, on the thread that reads the side.
struct Producer {
  Step& step;
  Channel& channel;
  Report* report;  // the report being read, which its reading hands after each piece
  std::function<void(Report&)> spill;
  std::function<bool(bool)> streams;
  SideRecords side{};
  std::string batch{};
  std::size_t checked = 0;  // entries of the report checked before the pairing began
  bool published = false;   // the side's shell and root are in the channel
  bool asked = false;       // streams was called

  void send() {
    std::unique_lock lock(step.mutex);
    step.changed.wait(lock, [&] { return step.abandoned || channel.bytes < step.window; });
    if (!step.abandoned) {
      channel.bytes += batch.size();
      channel.batches.push_back(std::move(batch));
      step.changed.notify_all();
    }
    batch = std::string();
  }
  void out(std::string_view r) {
    append_u32(batch, static_cast<std::uint32_t>(r.size()));
    batch.append(r);
    if (batch.size() >= std::max<std::size_t>(step.window / 4, 1)) send();
  }
  // Moves the entries read so far into records, and on; a side that is not one to pair as it comes
  // lets both readings go at once.
  void take(bool ended) {
    if (!asked) {
      asked = true;
      if (streams && !streams(ended)) side.broken = true;
    }
    if (side.broken && !published) return abandon(step);
    Report& read = *report;
    if (!side.begun && !begin_side_records(side, read, ended)) return;
    if (!published) {
      published = true;
      const std::lock_guard lock(step.mutex);
      channel.shell = side.shell;
      channel.root = side.root;
      channel.begun = true;
      step.changed.notify_all();
    }
    if (!side.broken && !step.abandoned) take_side_entries(side, read, [this](std::string_view r) { out(r); });
    if (side.broken) abandon(step);
    let_go_of_entries(read);
  }
  // Before the pairing begins, what can be told of the side as it is read.
  void check(Report& read) {
    if (side.broken || (!side.begun && !begin_side_records(side, read, false))) return;
    check_side_entries(side, read, checked);
    checked = read.entries.size();
    if (!side.broken) return;
    const std::lock_guard lock(step.mutex);
    channel.known_broken = true;
  }
  void after_piece(Report& read) {
    report = &read;
    if (!step.streaming && !step.spilling) {
      check(read);
      if (read.text.size() + read.entries.size() * sizeof(Entry) <= step.limit) return;
      const std::lock_guard lock(step.mutex);
      if (!step.streaming && !step.spilling) {
        // A side known not to be one to pair as it comes sends both the other way, read once.
        if (step.channels[0].known_broken || step.channels[1].known_broken)
          step.spilling = true;
        else
          step.streaming = true;
      }
      step.changed.notify_all();
    }
    if (step.spilling)
      spill(read);
    else
      take(false);
  }
  // The reading returned into final (or threw: then nothing more is sent).
  void end(Report& final, bool failed) {
    report = &final;
    {
      std::unique_lock lock(step.mutex);
      channel.done = true;
      step.changed.notify_all();
      if (!failed)
        step.changed.wait(lock, [&] {
          return step.streaming || step.spilling || step.abandoned || (step.channels[0].done && step.channels[1].done);
        });
      if (failed || !step.streaming || step.abandoned) {
        channel.ended = true;
        step.changed.notify_all();
        return;
      }
    }
    take(true);
    if (!side.broken) end_side_records(side, final, [this](std::string_view r) { out(r); });
    if (side.broken) abandon(step);
    if (!batch.empty()) send();
    const std::lock_guard lock(step.mutex);
    channel.shell.excluded = final.excluded;
    channel.broken = side.broken;
    channel.ended = true;
    step.changed.notify_all();
  }
};

// The pairing side of one channel: its records one at a time, each valid until the next.
struct Consumer {
  Step& step;
  Channel& channel;
  std::string batch{};
  std::size_t at = 0;

  Next next(std::string_view& record) {
    if (at == batch.size()) {
      std::unique_lock lock(step.mutex);
      step.changed.wait(lock, [&] { return !channel.batches.empty() || channel.ended || step.abandoned; });
      if (step.abandoned || channel.broken) return Next::broken;
      if (channel.batches.empty()) return Next::end;
      batch = std::move(channel.batches.front());
      channel.batches.pop_front();
      channel.bytes -= batch.size();
      at = 0;
      step.changed.notify_all();
    }
    const std::uint32_t length = read_u32(batch, at);
    record = std::string_view(batch).substr(at + sizeof length, length);
    at += sizeof length + length;
    return Next::record;
  }
};

// Lets the readings go and waits for them, whatever either threw, where the pairing ends early.
struct Joined {
  Step& step;
  Beside* besides[2];
  bool done = false;
  void join() {
    done = true;
    std::exception_ptr failed;
    for (Beside* beside : besides) {
      try {
        finish_beside(*beside);
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
    }
    if (failed) std::rethrow_exception(failed);
  }
  ~Joined() {
    if (done) return;
    abandon(step);
    for (Beside* beside : besides)
      if (beside->thread) {
        beside->thread->join();
        beside->thread.reset();
      }
  }
};

}  // namespace

InStepOutcome read_in_step(InStepSide (&sides)[2], const CompareOptions& options, const MemoryBound& bound,
                           const std::string& directory, const std::function<bool()>& ready,
                           const std::function<void(const Counts&)>& counted, const DifferenceSink& sink) {
  Step step;
  // Pairing as records come holds no more than the unpaired and the open directories, so sides
  // stream once past a few MiB rather than filling their share of the bound first: memory then
  // follows the widest directory and the differences, not the number of files. Where a report fits
  // in that share, the share is kept, so that a report found late to be another kind (a run
  // appended) is not read twice.
  constexpr std::size_t STREAM_PAST = std::size_t{4} << 20;
  step.limit = sides[0].fits || sides[1].fits ? in_memory_limit(bound) : std::min(in_memory_limit(bound), STREAM_PAST);
  constexpr std::size_t MOST_WAITING = std::size_t{1} << 20;
  step.window = std::clamp<std::size_t>(bound.bytes / 16, 1, MOST_WAITING);
  Producer producers[2] = {{step, step.channels[0], sides[0].report, sides[0].spill, sides[0].streams},
                           {step, step.channels[1], sides[1].report, sides[1].spill, sides[1].streams}};
  for (int s = 0; s < 2; ++s) producers[s].side.show_names = sides[s].show_names;
  auto work = [&](int s) {
    return [&, s] {
      {
        std::unique_lock lock(step.mutex);
        step.changed.wait(lock, [&] { return step.open || step.abandoned; });
      }
      if (step.abandoned) return producers[s].end(*sides[s].report, true);
      ReadHooks hooks;
      hooks.line_limit = std::min(LINE_LIMIT, bound.bytes);
      hooks.after_piece = [&producer = producers[s]](Report& read) { producer.after_piece(read); };
      hooks.stop = [&step] { return step.abandoned.load(); };
      try {
        sides[s].read(hooks);
      } catch (...) {
        producers[s].end(*sides[s].report, true);
        throw;
      }
      producers[s].end(*sides[s].report, false);
    };
  };
  Beside beside_a{work(0)}, beside_b{work(1)};
  Joined joined{step, {&beside_a, &beside_b}};
  start_beside(beside_a);
  start_beside(beside_b);
  if (!beside_a.thread || !beside_b.thread) {
    // Read one after the other, the sides would wait for each other's window.
    abandon(step);
    joined.join();
    return {InStepEnd::not_taken, {}};
  }
  {
    std::unique_lock lock(step.mutex);
    step.open = true;
    step.changed.notify_all();
    step.changed.wait(
        lock, [&] { return step.streaming || step.spilling || (step.channels[0].done && step.channels[1].done); });
  }
  if (!step.streaming) {
    joined.join();
    return {step.spilling ? InStepEnd::spilled : InStepEnd::in_memory, {}};
  }
  {
    std::unique_lock lock(step.mutex);
    step.changed.wait(lock, [&] {
      return step.abandoned ||
             ((step.channels[0].begun || step.channels[0].ended) && (step.channels[1].begun || step.channels[1].ended));
    });
  }
  // A side turned out not to be one to pair as it comes.
  if (step.abandoned) {
    joined.join();
    return {InStepEnd::not_taken, {}};
  }
  SpilledSide spilled[2];
  Consumer consumers[2] = {{step, step.channels[0]}, {step, step.channels[1]}};
  InStep in_step;
  for (int s = 0; s < 2; ++s) {
    spilled[s].report = &step.channels[s].shell;
    spilled[s].excludes = sides[s].excludes;
    in_step.roots[s] = step.channels[s].root;
    in_step.sources[s] = [&consumer = consumers[s]](std::string_view& record) { return consumer.next(record); };
  }
  in_step.ready = [&] {
    joined.join();
    return ready();
  };
  InStepOutcome outcome{InStepEnd::paired, {}};
  outcome.result = compare_spilled(spilled[0], spilled[1], options, bound, directory, counted, sink, &in_step);
  if (outcome.result.out_of_order) {
    if (!joined.done) {
      abandon(step);
      joined.join();
    }
    return {InStepEnd::not_taken, {}};
  }
  return outcome;
}
