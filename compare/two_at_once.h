// Two pieces of work at once, the second on a thread of its own, or one after the other when no
// thread can be made: a run that cannot have a thread still ends as it would with one.
#pragma once

#include <exception>
#include <optional>
#include <thread>

// What either piece throws is thrown again here, once both are done.
template <typename First, typename Second>
void two_at_once(const First& first, const Second& second) {
  std::exception_ptr first_failed, second_failed;
  auto run_second = [&] {
    try {
      second();
    } catch (...) {
      second_failed = std::current_exception();
    }
  };
  std::optional<std::thread> beside;
  try {
    beside.emplace(run_second);
  } catch (const std::exception&) {
    // std::system_error when no thread can be had, std::bad_alloc for its state: one at a time.
  }
  try {
    first();
  } catch (...) {
    first_failed = std::current_exception();
  }
  if (beside)
    beside->join();
  else
    run_second();
  if (first_failed) std::rethrow_exception(first_failed);
  if (second_failed) std::rethrow_exception(second_failed);
}
