// How many workers read ahead: a pure function of what the run is given (FENSUM_JOBS, the
// processors, the descriptors and the address space left), so that its table of cases is tested
// without a pool.
#pragma once

#include <cstddef>
#include <cstdint>

// Most workers, whatever FENSUM_JOBS asks for.
inline constexpr std::size_t MOST_WORKERS = 256;
// Without FENSUM_JOBS: two workers per processor, so that one waits for the disk while the other
// reads, but no more than one per processor once that is more than DEFAULT_WORKERS: cached files
// come no faster past eight, the main thread's search and printing being the limit, while files
// read from the disk come faster up to a worker per processor.
inline constexpr std::size_t DEFAULT_WORKERS = 8;
// A worker holds the file it reads and, while it finds the file's directory, two more; the main
// thread keeps its search's directory and finds directories of its own.
inline constexpr std::size_t DESCRIPTORS_PER_WORKER = 3;
inline constexpr std::size_t DESCRIPTORS_KEPT = 4;

// What the run is given, as the host tells it.
struct WorkerInputs {
  const char* jobs = nullptr;                // FENSUM_JOBS, or none
  std::size_t processors = 1;                // at least 1
  std::size_t spare_descriptors = SIZE_MAX;  // SIZE_MAX: no limit
};

struct WorkerPlan {
  std::size_t workers = 0;   // to be made; one or none: the passes run one at a time
  bool until_waits = false;  // one processor and no FENSUM_JOBS: none until the main thread waits
};

// The workers asked for: FENSUM_JOBS where it is a positive decimal number of at most six digits
// (at most MOST_WORKERS), else the default for the processors, as the descriptors left allow.
WorkerPlan plan_workers(const WorkerInputs& inputs);

// Where the address space is limited (spare: what is left, SIZE_MAX where there is no limit),
// reading ahead takes at most a quarter of what is left, so that what one file at a time needs
// stays free: of wanted workers, as many as fit, each taking per_worker bytes besides the fixed
// bytes that all share; one or none where too few fit.
std::size_t workers_that_fit(std::size_t wanted, std::size_t spare, std::size_t per_worker, std::size_t fixed);
