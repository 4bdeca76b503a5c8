// An observer of the order of the passes, for a test build whose host calls must come in the order
// of reading one file at a time (the fault host of tests/faults). The programs set none.
#pragma once

#include <cstdint>

struct PassObserver {
  // The calling thread runs pass place of the run (from 0); on the main thread between passes, the
  // number of passes it has handed out.
  void (*turn)(std::uint64_t place) = nullptr;
  // Pass pass has ended, or will never run.
  void (*ended)(std::uint64_t pass) = nullptr;
  // The host's calls on directories need no order: the walk may list directories ahead of it, on
  // threads of their own. Otherwise it makes them in the order of reading one file at a time.
  bool directories_in_any_order = false;
};

// Sets the observer of every pool made from then on. With one, the pool keeps the passes in turn:
// each is published at once, and the main thread may wait at a call of its own for every pass it
// has handed out to end.
void observe_passes(const PassObserver* observer);
