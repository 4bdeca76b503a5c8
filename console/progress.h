// The progress line on standard error: files and bytes done and the rate, drawn over itself at most
// five times a second, and erased at the end. It never reaches standard output.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct Progress {
  bool on = false;  // standard error is a terminal, and no --quiet
  std::atomic<std::uint64_t> files{0}, bytes{0};
  std::mutex drawing;  // walks on several threads share one line
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> drawn_at{-1000000000};  // nanoseconds after start: the first file draws
  std::size_t drawn = 0;                            // the characters of the line as drawn last; 0 when none
};

// "1234 files, 56.7 MiB, 89.0 MiB/s".
std::string progress_text(std::uint64_t files, std::uint64_t bytes, double seconds);

// Counts one file of bytes, and draws the line when it is due.
void progress_file(Progress& progress, std::uint64_t bytes);

// Erases the line.
void progress_end(Progress& progress);
