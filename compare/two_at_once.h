// Two pieces of work at once, the second on a thread of its own, or one after the other when no
// thread can be made: a run that cannot have a thread still ends as it would with one.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <thread>

// A piece of work that runs beside the caller's from start_beside on, or at finish_beside where it
// was never started or no thread could be had.
struct Beside {
  std::function<void()> work;
  std::optional<std::thread> thread{};
  std::exception_ptr failed{};  // what work threw, thrown again by finish_beside
  bool started = false;
};

// Starts the work on a thread of its own, once; where no thread can be had it is left to
// finish_beside.
inline void start_beside(Beside& beside) {
  if (beside.started) return;
  beside.started = true;
  try {
    beside.thread.emplace([&beside] {
      try {
        beside.work();
      } catch (...) {
        beside.failed = std::current_exception();
      }
    });
  } catch (const std::exception&) {
    // std::system_error when no thread can be had, std::bad_alloc for its state: run it here later.
  }
}

// Waits for the work, or runs it here; throws again what it threw.
inline void finish_beside(Beside& beside) {
  if (beside.thread) {
    beside.thread->join();
    beside.thread.reset();
  } else {
    try {
      beside.work();
    } catch (...) {
      beside.failed = std::current_exception();
    }
  }
  if (beside.failed) std::rethrow_exception(beside.failed);
}

// Runs first here, beside running from wherever it is started (before first or from within it) or
// after first where it never is; what either throws is thrown again once both are done, first's
// before beside's.
template <typename First>
void first_and_beside(const First& first, Beside& beside) {
  std::exception_ptr first_failed;
  try {
    first();
  } catch (...) {
    first_failed = std::current_exception();
  }
  try {
    finish_beside(beside);
  } catch (...) {
    if (!first_failed) throw;
  }
  if (first_failed) std::rethrow_exception(first_failed);
}

// What either piece throws is thrown again here, once both are done.
template <typename First, typename Second>
void two_at_once(const First& first, const Second& second) {
  Beside beside{second};
  start_beside(beside);
  first_and_beside(first, beside);
}
