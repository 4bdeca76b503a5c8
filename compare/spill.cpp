#include "compare/spill.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/temp_file.h"
#include "text/names.h"

namespace {

constexpr std::size_t LENGTH = sizeof(std::uint32_t);

[[noreturn]] void fail(const Spill& spill, std::string_view doing) {
  const int error = errno;
  throw SpillFailure("can't " + std::string(doing) + " a temporary file in " + spill.directory + ": " +
                     (error != 0 ? std::strerror(error) : "unknown error"));
}

SpillFile new_file(const Spill& spill) {
  errno = 0;
  SpillFile file(host::open_temporary_file(spill.directory));
  if (!file) fail(spill, "make");
  return file;
}

// Each record as its length, then its bytes, at the end of file.
struct Writer {
  const Spill& spill;
  std::FILE* file;
  std::uint64_t& size;
};

void write_record(Writer& writer, std::string_view record) {
  if (record.size() > UINT32_MAX) {
    errno = EFBIG;
    fail(writer.spill, "write");
  }
  const auto length = static_cast<std::uint32_t>(record.size());
  char head[LENGTH];
  std::memcpy(head, &length, LENGTH);
  errno = 0;
  if (std::fwrite(head, 1, LENGTH, writer.file) != LENGTH ||
      std::fwrite(record.data(), 1, record.size(), writer.file) != record.size())
    fail(writer.spill, "write");
  writer.size += LENGTH + record.size();
}

void end_writing(const Writer& writer) {
  errno = 0;
  if (std::fflush(writer.file) != 0) fail(writer.spill, "write");
}

std::string_view record_at(const Spill& spill, std::size_t k) {
  const Span& span = spill.records[k];
  return std::string_view(spill.arena).substr(span.at, span.size);
}

void sort_memory(Spill& spill) {
  if (!spill.before) return;
  const auto in_order = [&spill](const Span& x, const Span& y) {
    const std::string_view arena = spill.arena;
    return spill.before(arena.substr(x.at, x.size), arena.substr(y.at, y.size));
  };
  // Records that come nearly in order (a report in the programs' name order, a few files renamed)
  // are sorted as the few that break the order, merged with the rest.
  std::vector<Span> kept, strays;
  kept.reserve(spill.records.size());
  for (const Span& record : spill.records) {
    if (kept.empty() || !in_order(record, kept.back())) {
      kept.push_back(record);
    } else if (kept.size() >= 2 && !in_order(record, kept[kept.size() - 2])) {
      strays.push_back(kept.back());  // the one before stood out, not this one
      kept.back() = record;
    } else {
      strays.push_back(record);
    }
    if (strays.size() > spill.records.size() / 16) break;
  }
  if (strays.size() <= spill.records.size() / 16) {
    std::sort(strays.begin(), strays.end(), in_order);
    std::merge(kept.begin(), kept.end(), strays.begin(), strays.end(), spill.records.begin(), in_order);
    return;
  }
  kept = {};
  strays = {};
  if (!spill.name_of) {
    std::sort(spill.records.begin(), spill.records.end(), in_order);
    return;
  }
  // By the first eight bytes of each name past the start they all share, upper-cased, as a number:
  // most comparisons end there without reaching into the records.
  const std::string_view arena = spill.arena;
  const auto name = [&](const Span& span) { return spill.name_of(arena.substr(span.at, span.size)); };
  const std::string_view first = name(spill.records.front());
  std::size_t shared = first.size();
  for (const Span& record : spill.records) {
    const std::string_view other = name(record);
    const std::size_t n = std::min(shared, other.size());
    shared =
        static_cast<std::size_t>(std::mismatch(first.begin(), first.begin() + n, other.begin()).first - first.begin());
  }
  struct Keyed {
    std::uint64_t prefix;
    Span span;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(spill.records.size());
  for (const Span& record : spill.records) {
    const std::string_view rest = name(record).substr(shared);
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k)
      prefix = prefix << 8 | (k < rest.size() ? static_cast<unsigned char>(ascii_upper(rest[k])) : 0u);
    keyed.push_back(Keyed{prefix, record});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return in_order(x.span, y.span);
  });
  for (std::size_t k = 0; k < keyed.size(); ++k) spill.records[k] = keyed[k].span;
}

// The records in memory, sorted, as one more run at the end of the file.
void write_run(Spill& spill) {
  sort_memory(spill);
  if (!spill.file) spill.file = new_file(spill);
  const std::uint64_t start = spill.file_size;
  errno = 0;
  if (host::seek_temporary_file(spill.file.get(), start) != 0) fail(spill, "write");
  Writer writer{spill, spill.file.get(), spill.file_size};
  for (std::size_t k = 0; k < spill.records.size(); ++k) write_record(writer, record_at(spill, k));
  end_writing(writer);
  spill.runs.push_back(Span{start, spill.file_size - start});
  ++spill.spilled_runs;
  spill.arena.clear();
  spill.records.clear();
}

// The bytes of a run read back at once, so that a merge of many runs stays within the bound.
std::size_t window_size(const Spill& spill) { return std::clamp<std::size_t>(spill.bound / 64, 4096, 1 << 20); }
std::size_t fan_in(const Spill& spill) { return std::clamp<std::size_t>(spill.bound / 2 / window_size(spill), 2, 512); }

bool ordered(const Spill& spill) { return spill.before && !spill.any_order; }

// Makes the cursor's head the next record of its run; an empty head at its end.
void advance(Spill& spill, std::FILE* file, RunCursor& cursor) {
  if (cursor.memory) {
    cursor.head = cursor.record < spill.records.size() ? record_at(spill, cursor.record++) : std::string_view();
    cursor.ended = cursor.head.data() == nullptr;
    return;
  }
  cursor.at += cursor.head.size() + (cursor.started ? LENGTH : 0);
  cursor.started = true;
  auto available = [&] { return cursor.window.size() - cursor.at; };
  auto fill = [&](std::size_t needed) {
    cursor.window.erase(0, cursor.at);
    cursor.at = 0;
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(cursor.left.size, std::max(needed - cursor.window.size(), window_size(spill))));
    const std::size_t had = cursor.window.size();
    cursor.window.resize(had + want);
    errno = 0;
    if (host::seek_temporary_file(file, cursor.left.at) != 0 ||
        std::fread(cursor.window.data() + had, 1, want, file) != want) {
      if (errno == 0) errno = EIO;
      fail(spill, "read");
    }
    cursor.left.at += want;
    cursor.left.size -= want;
  };
  if (available() < LENGTH) {
    if (cursor.left.size == 0 && available() == 0) {
      cursor.ended = true;
      cursor.head = {};
      return;
    }
    fill(LENGTH);
  }
  std::uint32_t length = 0;
  std::memcpy(&length, cursor.window.data() + cursor.at, LENGTH);
  if (available() < LENGTH + length) fill(LENGTH + length);
  cursor.head = std::string_view(cursor.window).substr(cursor.at + LENGTH, length);
}

// The heap's order: the cursor whose head goes first on top; of equal heads, the earlier run's.
struct After {
  const Spill& spill;
  bool operator()(std::uint32_t x, std::uint32_t y) const {
    const RunCursor &a = spill.cursors[x], &b = spill.cursors[y];
    if (spill.before(b.head, a.head)) return true;
    if (spill.before(a.head, b.head)) return false;
    return a.run > b.run;
  }
};

void start_cursors(Spill& spill, std::FILE* file, std::span<const Span> runs, bool memory) {
  spill.cursors.clear();
  spill.heap.clear();
  for (std::size_t k = 0; k < runs.size(); ++k) {
    RunCursor cursor;
    cursor.left = runs[k];
    cursor.run = static_cast<std::uint32_t>(k);
    spill.cursors.push_back(std::move(cursor));
  }
  if (memory) {
    RunCursor cursor;
    cursor.memory = true;
    cursor.run = static_cast<std::uint32_t>(runs.size());
    spill.cursors.push_back(std::move(cursor));
  }
  for (std::uint32_t k = 0; k < spill.cursors.size(); ++k) {
    advance(spill, file, spill.cursors[k]);
    if (!spill.cursors[k].ended) spill.heap.push_back(k);
  }
  if (ordered(spill)) std::make_heap(spill.heap.begin(), spill.heap.end(), After{spill});
}

// The cursor whose head comes next, its head then taken by the caller; false at the end.
bool next_cursor(Spill& spill, std::uint32_t& k) {
  if (spill.heap.empty()) return false;
  k = spill.heap.front();
  return true;
}

// Moves the cursor on top of the heap past its head: its next head sinks to its place, which for
// runs that follow one another (records added in order) is mostly where it is.
void step(Spill& spill, std::FILE* file, std::uint32_t k) {
  advance(spill, file, spill.cursors[k]);
  std::vector<std::uint32_t>& heap = spill.heap;
  if (!ordered(spill)) {
    if (spill.cursors[k].ended) heap.erase(heap.begin());
    return;
  }
  if (spill.cursors[k].ended) {
    heap.front() = heap.back();
    heap.pop_back();
  }
  const After after{spill};
  std::size_t at = 0;
  for (;;) {
    std::size_t child = 2 * at + 1;
    if (child >= heap.size()) break;
    if (child + 1 < heap.size() && after(heap[child], heap[child + 1])) ++child;
    if (!after(heap[at], heap[child])) break;
    std::swap(heap[at], heap[child]);
    at = child;
  }
}

// Merges the runs, fan_in at a time, into fewer and longer runs of a new file until one merge can
// read them all.
void merge_down(Spill& spill) {
  while (spill.runs.size() > fan_in(spill)) {
    SpillFile out = new_file(spill);
    std::uint64_t size = 0;
    std::vector<Span> merged;
    Writer writer{spill, out.get(), size};
    const std::size_t group = fan_in(spill);
    for (std::size_t first = 0; first < spill.runs.size(); first += group) {
      const std::size_t count = std::min(group, spill.runs.size() - first);
      const std::uint64_t start = size;
      start_cursors(spill, spill.file.get(), std::span<const Span>(spill.runs).subspan(first, count), false);
      errno = 0;
      if (host::seek_temporary_file(out.get(), start) != 0) fail(spill, "write");
      std::uint32_t k = 0;
      while (next_cursor(spill, k)) {
        write_record(writer, spill.cursors[k].head);
        step(spill, spill.file.get(), k);
      }
      end_writing(writer);
      merged.push_back(Span{start, size - start});
      ++spill.spilled_runs;
    }
    spill.file = std::move(out);
    spill.file_size = size;
    spill.runs = std::move(merged);
  }
}

}  // namespace

void spill_start(Spill& spill, std::size_t bound, RecordOrder before, std::string directory) {
  spill = Spill{};
  spill.bound = bound;
  spill.before = before;
  spill.directory = std::move(directory);
}

void spill_add(Spill& spill, std::string_view record) {
  if (spill.prepared || !spill.cursors.empty()) {
    spill.prepared = false;
    spill.cursors.clear();
    spill.heap.clear();
  }
  // Room for the bound at once: its pages are taken only as records fill them, and none is copied
  // as the records grow.
  if (spill.arena.capacity() < spill.bound && spill.arena.empty()) {
    spill.arena.reserve(spill.bound);
    spill.records.reserve(spill.bound / 64);
  }
  spill.records.push_back(Span{spill.arena.size(), record.size()});
  spill.arena.append(record);
  if (spill.arena.size() + spill.records.size() * sizeof(Span) > spill.bound) write_run(spill);
}

void spill_rewind(Spill& spill, bool any_order) {
  spill.any_order = any_order;
  if (!any_order && !spill.prepared) {
    spill.prepared = true;
    sort_memory(spill);
    if (spill.before) merge_down(spill);
  }
  start_cursors(spill, spill.file.get(), spill.runs, true);
  spill.pending = UINT32_MAX;
}

bool spill_next(Spill& spill, std::string_view& record) {
  if (spill.pending != UINT32_MAX) step(spill, spill.file.get(), spill.pending);
  spill.pending = UINT32_MAX;
  std::uint32_t k = 0;
  if (!next_cursor(spill, k)) return false;
  record = spill.cursors[k].head;
  spill.pending = k;
  return true;
}

bool spill_spilled(const Spill& spill) { return !spill.runs.empty(); }
