// Records kept within a memory bound: held in memory up to it, past it written out in runs to a
// temporary file and read back, in the order they were added or, given an order, merged from
// sorted runs as sort does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A temporary file that could not be made, written or read: the message names its directory.
struct SpillFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using SpillFile = std::unique_ptr<std::FILE, FileCloser>;

// One record's place in memory, or a run's place in the file.
struct Span {
  std::uint64_t at = 0, size = 0;
};

// A run being read back: a window of it in memory, and the record at its head.
struct RunCursor {
  Span left;  // of the run, what is not yet in the window
  std::string window;
  std::size_t at = 0;  // the head record's start in window
  std::string_view head;
  std::uint32_t run = 0;
  std::size_t record = 0;  // for the records in memory: the next one's number
  bool memory = false;     // the cursor reads the records in memory
  bool started = false;    // a head was taken from the window
  bool ended = false;
};

// Whether record x goes before record y; nullptr keeps the order they were added in. Records that
// the order finds alike come back in any order.
using RecordOrder = bool (*)(std::string_view x, std::string_view y);

// Where an order goes first by a name in the programs' name order (compare_names), that name of a
// record: sorting then compares the names' first bytes as numbers before it calls the order.
using RecordName = std::string_view (*)(std::string_view record);

struct Spill {
  RecordOrder before = nullptr;
  RecordName name_of = nullptr;
  std::size_t bound = 0;  // bytes of records held in memory before they are written out
  std::string directory;  // of the temporary file, for messages
  std::string arena;      // the records in memory, one after another
  std::vector<Span> records;
  SpillFile file;  // the runs written out, each a sequence of length-prefixed records
  std::uint64_t file_size = 0;
  std::vector<Span> runs;
  std::uint64_t spilled_runs = 0;  // runs written, merges included
  // Reading back: the cursors of the runs, the next record in memory, and the heap of cursors.
  std::vector<RunCursor> cursors;
  std::vector<std::uint32_t> heap;
  std::uint32_t pending = UINT32_MAX;  // the cursor whose head spill_next gave last
  bool prepared = false;               // sorted and merged down for reading in order
  bool any_order = false;              // this reading takes the records in any order
};

// A spill that holds bound bytes in memory, its file in directory (made when first needed).
void spill_start(Spill& spill, std::size_t bound, RecordOrder before, std::string directory);
// Adds a record; throws SpillFailure when a run cannot be written.
void spill_add(Spill& spill, std::string_view record);
// Ends the adding and starts the reading from the first record, in order or (faster, no merge) in
// any order; may be called again to read again.
void spill_rewind(Spill& spill, bool any_order = false);
// The next record, or false at the end; what it points to holds until the next call.
bool spill_next(Spill& spill, std::string_view& record);
// Whether some records were written out.
bool spill_spilled(const Spill& spill);
