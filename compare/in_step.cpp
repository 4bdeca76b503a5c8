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

#include "compare/tree_order.h"
#include "compare/two_at_once.h"
#include "text/report_words.h"
#include "text/shown.h"

namespace {

// One side's records on their way to the pairing: batches of length-prefixed records, what the
// side says of itself (its report without entries) and its root.
struct Channel {
  std::deque<std::string> batches;
  std::size_t bytes = 0;  // in batches
  Report shell;
  std::size_t root = 0;
  bool begun = false;   // shell and root are set
  bool ended = false;   // no more batches come
  bool broken = false;  // the side's records cannot be put in tree order
  bool done = false;    // its reading returned
};

struct Step {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> streaming{false};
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
  bool show_names = false;
  TreeOrdering ordering{};
  std::string batch{}, record{}, shown_path{};
  std::uint32_t index = 0;  // the next entry's number in the side's order
  bool begun = false, broken = false;

  // The side is not what pairing as it comes takes: the comparison is made another way.
  void fail() {
    broken = true;
    abandon(step);
  }
  static bool one_tree(const Report& report) {
    return report.runs.size() == 1 && report.runs[0].tree && report.runs[0].places.size() == 1 && !report.fensumd &&
           !report.checker && !report.case_insensitive;
  }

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
    const auto length = static_cast<std::uint32_t>(r.size());
    batch.append(reinterpret_cast<const char*>(&length), sizeof length).append(r);
    if (batch.size() >= std::max<std::size_t>(step.window / 4, 1)) send();
  }
  void begin() {
    begun = true;
    const Report& report = *this->report;
    if (!one_tree(report)) fail();
    Report shell;
    shell.name = report.name;
    shell.runs = report.runs;
    shell.fensumd = report.fensumd;
    shell.case_insensitive = report.case_insensitive;
    shell.tree = report.tree;
    shell.checker = report.checker;
    shell.real_names = report.real_names;
    shell.fields = report.fields;
    shell.kind = report.kind;
    shell.rounded_stamps = report.rounded_stamps;
    std::size_t root = 0;
    Report roots = shell;
    find_roots(roots, std::nullopt, &root);
    const std::lock_guard lock(step.mutex);
    channel.shell = std::move(shell);
    channel.root = root;
    channel.begun = true;
    step.changed.notify_all();
  }
  // Moves the entries read so far into tree order, and on.
  void take() {
    if (!begun) begin();
    Report& report = *this->report;
    // Another run's blocks may replace this one's, or move the root.
    if (!broken && (!one_tree(report) || report.runs[0].places != channel.shell.runs[0].places)) fail();
    const RecordOut to_out = [this](std::string_view r) { out(r); };
    for (const Entry& entry : report.entries) {
      if (broken || step.abandoned) break;
      std::string_view path = entry_path(report, entry);
      const std::string_view message = entry_message(report, entry);
      if (show_names) path = shown_path = shown(path);
      // Paths without regard to case pair by folded keys, whose order a walk does not keep.
      if (entry.drive_syntax) {
        fail();
        break;
      }
      const std::string_view key = path.substr(std::min<std::size_t>(channel.root, path.size()));
      const bool directory =
          entry.outcome == Outcome::left_out ||
          (entry.outcome == Outcome::cant_read && message.starts_with(report_words::CANT_READ_DIRECTORY));
      entry_record(record, entry, index++, path, message);
      order_record(ordering, key, directory, record, to_out);
    }
    report.taken += report.entries.size();
    if (report.entries.capacity() > 4096) {
      std::vector<Entry>().swap(report.entries);
      std::string().swap(report.text);
    }
    report.entries.clear();
    report.text.clear();
  }
  void after_piece(Report& read) {
    report = &read;
    if (!step.streaming) {
      if (read.text.size() + read.entries.size() * sizeof(Entry) <= step.limit) return;
      const std::lock_guard lock(step.mutex);
      step.streaming = true;
      step.changed.notify_all();
    }
    take();
  }
  // The reading returned into final (or threw: then nothing more is sent).
  void end(Report& final, bool failed) {
    report = &final;
    {
      std::unique_lock lock(step.mutex);
      channel.done = true;
      step.changed.notify_all();
      if (!failed)
        step.changed.wait(
            lock, [&] { return step.streaming || step.abandoned || (step.channels[0].done && step.channels[1].done); });
      if (failed || !step.streaming || step.abandoned) {
        channel.ended = true;
        step.changed.notify_all();
        return;
      }
    }
    take();
    if (!broken) {
      end_ordering(ordering, [this](std::string_view r) { out(r); });
      if (!batch.empty()) send();
    }
    const std::lock_guard lock(step.mutex);
    channel.shell.excluded = report->excluded;
    channel.broken = broken;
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
    std::uint32_t length = 0;
    std::memcpy(&length, batch.data() + at, sizeof length);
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
  step.limit = in_memory_limit(bound);
  constexpr std::size_t MOST_WAITING = std::size_t{1} << 20;
  step.window = std::clamp<std::size_t>(bound.bytes / 16, 1, MOST_WAITING);
  Producer producers[2] = {{step, step.channels[0], sides[0].report, sides[0].show_names},
                           {step, step.channels[1], sides[1].report, sides[1].show_names}};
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
    step.changed.wait(lock, [&] { return step.streaming || (step.channels[0].done && step.channels[1].done); });
  }
  if (!step.streaming) {
    joined.join();
    return {InStepEnd::in_memory, {}};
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
