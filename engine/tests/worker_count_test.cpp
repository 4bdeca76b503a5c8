// How many workers a run gets from FENSUM_JOBS, the processors, the descriptors and the address
// space left.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/worker_count.h"

namespace {

TEST(PlanWorkers, TableOfCases) {
  struct Case {
    const char* jobs;
    std::size_t processors;
    std::size_t descriptors;
    std::size_t workers;
    bool until_waits;
  };
  const Case cases[] = {
      // Without FENSUM_JOBS: two per processor up to eight, then one per processor.
      {nullptr, 1, SIZE_MAX, 2, true},  // one processor: only once the main thread waits
      {nullptr, 2, SIZE_MAX, 4, false},
      {nullptr, 4, SIZE_MAX, 8, false},
      {nullptr, 6, SIZE_MAX, 8, false},
      {nullptr, 15, SIZE_MAX, 15, false},
      {nullptr, 64, SIZE_MAX, 64, false},
      // FENSUM_JOBS: a positive decimal number, at most MOST_WORKERS; one or none reads one at a time.
      {"1", 8, SIZE_MAX, 0, false},
      {"2", 1, SIZE_MAX, 2, false},  // asked for: made at once, even on one processor
      {"12", 4, SIZE_MAX, 12, false},
      {"999999", 4, SIZE_MAX, MOST_WORKERS, false},
      {"1000000", 4, SIZE_MAX, 8, false},  // seven digits: ignored
      {"0", 4, SIZE_MAX, 8, false},
      {"", 4, SIZE_MAX, 8, false},
      {"4x", 4, SIZE_MAX, 8, false},
      {"-3", 4, SIZE_MAX, 8, false},
      {" 3", 4, SIZE_MAX, 8, false},
      // The descriptors left: four kept, three per worker.
      {nullptr, 15, 4 + 3 * 5, 5, false},
      {nullptr, 15, 4 + 3 * 5 + 2, 5, false},
      {"12", 4, 4 + 3 * 2, 2, false},
      {nullptr, 15, 4 + 3, 0, false},  // one worker: none
      {nullptr, 15, 3, 0, false},
      {nullptr, 15, 0, 0, false},
  };
  for (const Case& c : cases) {
    const WorkerPlan plan = plan_workers(WorkerInputs{c.jobs, c.processors, c.descriptors});
    EXPECT_EQ(plan.workers, c.workers) << (c.jobs ? c.jobs : "(none)") << " on " << c.processors << ", "
                                       << c.descriptors << " descriptors";
    EXPECT_EQ(plan.until_waits, c.until_waits) << (c.jobs ? c.jobs : "(none)") << " on " << c.processors;
  }
}

TEST(WorkersThatFit, AQuarterOfTheAddressSpaceLeft) {
  struct Case {
    std::size_t wanted, spare, per_worker, fixed, workers;
  };
  const Case cases[] = {
      {8, SIZE_MAX, 1000, 100, 8},      // no limit
      {8, 4 * 8100, 1000, 100, 8},      // all fit, just
      {8, 4 * 8100 - 1, 1000, 100, 7},  // one fewer
      {8, 4 * 3100, 1000, 100, 3},
      {8, 4 * 2099, 1000, 100, 1},  // too little: one at a time
      {8, 0, 1000, 100, 1},         // a limit whose mappings cannot be told
      {0, 100, 1000, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(workers_that_fit(c.wanted, c.spare, c.per_worker, c.fixed), c.workers)
        << c.wanted << " wanted in " << c.spare;
}

}  // namespace
