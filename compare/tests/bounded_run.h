// fensum-compare run again under a bound of a few entries, through temporary files: the same
// answer as the run in memory. Once it spills, the bounded path lists a directory's files one line
// each, so the two are held alike with the in-memory path's whole-directory lines turned off.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

inline void expect_bounded_alike(const std::vector<std::string>& words, const RunOptions& options,
                                 const ProgramRun& run) {
  RunOptions file_lines = options;
  file_lines.env.emplace_back("FENSUM_COMPARE_FILE_LINES=1");
  std::vector<std::string> bounded_words = words;
  bounded_words.insert(bounded_words.begin() + 1, "--memory=2K");
  const ProgramRun bounded = run_program(FENSUM_COMPARE_BINARY, bounded_words, file_lines);
  const ProgramRun listed = bounded.out == run.out ? run : run_program(FENSUM_COMPARE_BINARY, words, file_lines);
  // Trouble is trouble either way; what is listed with it may differ (temporary files take
  // descriptors that a walk would have had).
  EXPECT_EQ(bounded.status, run.status) << "under --memory=2K";
  if (run.status != 2) {
    EXPECT_EQ(bounded.out, listed.out) << "under --memory=2K";
    EXPECT_EQ(bounded.err, listed.err) << "under --memory=2K";
  }
}
