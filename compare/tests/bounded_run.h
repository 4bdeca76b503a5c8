// fensum-compare run again under a bound of a few entries, through temporary files, and with its
// reports given through pipes (standard input, /dev/fd/3): the same answer as the run in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace bounded_run {

inline void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// The words run under bash with the first report file operand given on standard input and the second
// on /dev/fd/3, each through a pipe; the messages then name them as the words did. False where no
// operand is a report file (a zip archive is told by its name, which a pipe has not).
inline bool run_piped(std::vector<std::string> words, const RunOptions& options, ProgramRun& piped) {
  const std::filesystem::path here =
      options.directory.empty() ? std::filesystem::current_path() : std::filesystem::path(options.directory);
  const auto quoted = [](const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string feeds;
  std::vector<std::pair<std::string, std::string>> labels;
  // The options that take the next word as their value.
  const std::vector<std::string> valued = {"--stamp-offset", "--zone-offset", "--root-a", "--root-b", "--exclude",
                                           "--exclude-from", "--format",      "--color",  "--memory"};
  for (std::size_t k = 1; k < words.size() && labels.size() < 2; ++k) {
    const std::string& word = words[k];
    if (word == "--") return false;
    if (std::find(valued.begin(), valued.end(), word) != valued.end()) ++k;
    if (word.empty() || word[0] == '-' || word.ends_with(".zip") || !std::filesystem::is_regular_file(here / word))
      continue;
    const bool first = labels.empty();
    labels.emplace_back(first ? "(standard input)" : "/dev/fd/3", word);
    feeds += first ? " < <(cat " + quoted(word) + ")" : " 3< <(cat " + quoted(word) + ")";
    words[k] = first ? "-" : "/dev/fd/3";
  }
  if (labels.empty()) return false;
  std::string command = "exec";
  for (const std::string& word : program_words(FENSUM_COMPARE_BINARY)) command += " " + quoted(word);
  for (std::size_t k = 1; k < words.size(); ++k) command += " " + quoted(words[k]);
  piped = run_program("/bin/bash", {"bash", "-c", command + feeds}, options);
  for (const auto& [label, word] : labels) replace_all(piped.err, label, word);
  return true;
}

}  // namespace bounded_run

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
  // Reports from pipes are paired as they come too, and read again from what was kept of them.
  ProgramRun piped;
  if (!bounded_run::run_piped(bounded_words, options, piped)) return;
  EXPECT_EQ(piped.status, run.status) << "under --memory=2K, through pipes\n" << piped.err;
  if (run.status != 2) {
    EXPECT_EQ(piped.out, run.out) << "under --memory=2K, through pipes";
    EXPECT_EQ(piped.err, run.err) << "under --memory=2K, through pipes";
  }
}
