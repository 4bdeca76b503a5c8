/*
 * Counts finished files in atomics that the worker threads share, and turns the totals into one
 * line on standard error. There is no drawing thread: a worker that finds the line due draws it
 * under the drawing mutex. That mutex also guards drawn, the width which the next draw or the
 * final erase has to cover.
 */
#include "console/progress.h"

#include <cstdio>

std::string progress_text(std::uint64_t files, std::uint64_t bytes, double seconds) {
  constexpr double MIB = 1024.0 * 1024.0;
  char text[96];
  std::snprintf(text, sizeof text, "%llu files, %.1f MiB, %.1f MiB/s", static_cast<unsigned long long>(files),
                static_cast<double>(bytes) / MIB, seconds > 0 ? static_cast<double>(bytes) / MIB / seconds : 0.0);
  return text;
}

namespace {

// Draws text over the line drawn last, padded with blanks where it is shorter.
void draw(Progress& progress, const std::string& text) {
  // A line of 37 characters after one of 40 gets 3 blanks, then is written again so that the
  // cursor rests at its end.
  const std::size_t padding = progress.drawn > text.size() ? progress.drawn - text.size() : 0;
  std::fprintf(stderr, "\r%s%*s", text.c_str(), static_cast<int>(padding), "");
  if (padding > 0) std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
  progress.drawn = text.size();
}

}  // namespace

void progress_file(Progress& progress, std::uint64_t bytes) {
  // Counted only for the line: every worker counts each file it reads.
  if (!progress.on) return;
  const std::uint64_t files = progress.files.fetch_add(1) + 1;
  const std::uint64_t total = progress.bytes.fetch_add(bytes) + bytes;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - progress.start).count();
  if (now - progress.drawn_at.load() < 200'000'000) return;
  // A worker that finds another one drawing goes on without waiting; its file is already counted,
  // so a later line includes it.
  const std::unique_lock lock(progress.drawing, std::try_to_lock);
  if (!lock) return;
  progress.drawn_at.store(now);
  draw(progress, progress_text(files, total, static_cast<double>(now) / 1e9));
}

void progress_end(Progress& progress) {
  const std::lock_guard lock(progress.drawing);
  if (progress.drawn == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(progress.drawn), "");
  std::fflush(stderr);
  progress.drawn = 0;
}
