/*
 * Works out by arithmetic alone how many workers the request, the processors, the descriptors and
 * the address space allow.
 */
#include "engine/worker_count.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// A number of workers from FENSUM_JOBS: a positive decimal number; anything else is ignored (0).
std::size_t jobs_asked(const char* text) {
  if (text == nullptr) return 0;
  const std::string_view digits(text);
  // strtoul would accept a sign, leading spaces or trailing letters, so these are refused first;
  // six digits cannot overflow it.
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return std::min<std::size_t>(std::strtoul(text, nullptr, 10), MOST_WORKERS);
}

}  // namespace

WorkerPlan plan_workers(const WorkerInputs& inputs) {
  std::size_t wanted = jobs_asked(inputs.jobs);
  const bool chosen = wanted == 0;
  // 6 processors give min(12, 8) = 8, and 15 give min(30, 15) = 15.
  if (chosen) wanted = std::min(2 * inputs.processors, std::max(inputs.processors, DEFAULT_WORKERS));
  const std::size_t spare = inputs.spare_descriptors;
  // Comparing before subtracting keeps the unsigned difference from wrapping.
  if (spare != SIZE_MAX)
    wanted = std::min(wanted, spare > DESCRIPTORS_KEPT ? (spare - DESCRIPTORS_KEPT) / DESCRIPTORS_PER_WORKER : 0);
  if (wanted <= 1) return WorkerPlan{};
  return WorkerPlan{wanted, chosen && inputs.processors == 1};
}

std::size_t workers_that_fit(std::size_t wanted, std::size_t spare, std::size_t per_worker, std::size_t fixed) {
  std::size_t workers = wanted;
  // With 12400 spare, 3100 may be used: at 1000 each and 100 fixed, 8 wanted drop to 3.
  if (spare != SIZE_MAX)
    while (workers > 1 && workers * per_worker + fixed > spare / 4) --workers;
  return workers;
}
