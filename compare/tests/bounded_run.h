// fensum-compare run again under a bound of a few entries, through temporary files: the same
// answer as the run in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

inline void expect_bounded_alike(const std::vector<std::string>& words, const RunOptions& options,
                                 const ProgramRun& run) {
  std::vector<std::string> bounded_words = words;
  bounded_words.insert(bounded_words.begin() + 1, "--memory=2K");
  const ProgramRun bounded = run_program(FENSUM_COMPARE_BINARY, bounded_words, options);
  // Trouble is trouble either way; what is listed with it may differ (temporary files take
  // descriptors that a walk would have had).
  EXPECT_EQ(bounded.status, run.status) << "under --memory=2K";
  if (run.status != 2) {
    EXPECT_EQ(bounded.out, run.out) << "under --memory=2K";
    EXPECT_EQ(bounded.err, run.err) << "under --memory=2K";
  }
}
