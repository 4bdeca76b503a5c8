// The walk of one tree one file at a time, for the programs without threads (FENSUMT.COM and
// FENSUMT.EXE): a directory's files in name order, then each of its subdirectories in name order,
// depth first, as fensum-tree reports them. It holds no listing: each directory is scanned again
// for every window of names it takes, so that a program in one 64 KiB segment walks directories of
// any size in the memory of a few names per level.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/report_block.h"
#include "text/names.h"

// A name as a scan gave it, of up to N - 1 characters (the system's longest). Of a fixed size, so
// that a window moves its names as plain bytes.
template <std::size_t N>
struct ListedName {
  std::array<char, N> text;
  std::uint16_t length = 0;
  std::string_view name() const { return {text.data(), length}; }
};

// A name with the status its scan listed: one type for files and directories, so that a system's
// scan is built once.
template <std::size_t N>
struct ListedFile : ListedName<N> {
  StampFields listed;
};

// What the walk asks of the system it runs on, path always a directory's, ending in a separator:
// - bool scan(const std::string& path, Each each): calls each(name, is_directory, listed) for every
//   entry of the directory but "." and ".."; false when the directory cannot be listed.
// - void file(const std::string& full_path, const StampFields& listed): reads the file and prints
//   its block, or its line.
// - void cant_read_directory(const std::string& path): prints the directory's line.
// - bool enter(const std::string& path): whether the subdirectory may be walked; a system that
//   cannot walk it prints its line and gives false.
// - bool stopped(): true once nothing more can be printed.
// - char separator; std::size_t NAME_SIZE, the longest name it lists and one more.
struct OrderedWindows {
  std::size_t files = SIZE_MAX;        // names of files taken by one scan
  std::size_t directories = SIZE_MAX;  // names of subdirectories taken by one scan, kept per level
};

// The first names after `after` (all from the first when after is empty) of one kind, at most
// limit of them, in name order, through one scan of path, into out from base on (out's end); false
// when the scan failed.
template <class System, class Entry>
bool next_names(System& system, const std::string& path, bool directories, std::string_view after, std::size_t limit,
                std::vector<Entry>& out, std::size_t base = 0) {
  out.resize(base);
  return system.scan(path, [&](std::string_view name, bool is_directory, const StampFields& listed) {
    if (is_directory != directories || name.size() >= System::NAME_SIZE ||
        (!after.empty() && compare_names(name, after) <= 0))
      return;
    std::size_t at = out.size();
    while (at > base && name_before(name, out[at - 1].name())) --at;
    if (at - base == limit) return;
    if (out.size() - base < limit) out.emplace_back();
    std::copy_backward(out.begin() + static_cast<std::ptrdiff_t>(at), out.end() - 1, out.end());
    Entry& entry = out[at];
    std::copy(name.begin(), name.end(), entry.text.begin());
    entry.length = static_cast<std::uint16_t>(name.size());
    entry.listed = listed;
  });
}

// The blocks of the files of the directory at path, in windows of names; false when it could not
// be scanned.
template <class System>
bool walk_files(System& system, std::string& path, std::size_t window,
                std::vector<ListedFile<System::NAME_SIZE>>& names) {
  const std::size_t length = path.size();
  ListedName<System::NAME_SIZE> after{};
  do {
    if (!next_names(system, path, false, after.name(), window, names)) return false;
    for (const auto& file : names) {
      if (system.stopped()) return true;
      path.resize(length);
      path += file.name();
      system.file(path, file.listed);
    }
    path.resize(length);
    if (!names.empty()) after = names.back();
  } while (names.size() == window);
  return true;
}

// Walks the tree at path (its directory prefix, ending in a separator): its files, then its
// subdirectories, each the same way. A directory that cannot be scanned gets its line, and nothing
// below it is walked; false, with nothing printed, when the tree's own cannot.
template <class System>
bool walk_ordered(System& system, std::string path, const OrderedWindows& windows) {
  using Name = ListedName<System::NAME_SIZE>;
  // A directory being walked: the length of its path, where its window of subdirectories begins in
  // pending (each level's above its parent's) and the next of them to walk, the last one taken, and
  // whether its scans have found them all.
  struct Level {
    std::size_t length = 0;
    std::size_t pending = 0;
    std::size_t next = 0;
    Name after{};
    bool all = false;
  };
  std::vector<ListedFile<System::NAME_SIZE>> names;
  if (!walk_files(system, path, windows.files, names)) return false;
  std::vector<ListedFile<System::NAME_SIZE>> pending;
  std::vector<Level> levels(1);
  levels.back().length = path.size();
  while (!levels.empty() && !system.stopped()) {
    Level& level = levels.back();
    path.resize(level.length);
    if (level.next == pending.size()) {
      if (level.all ||
          !next_names(system, path, true, level.after.name(), windows.directories, pending, level.pending)) {
        // A directory that could be scanned before and no longer can has lost what is left of it.
        if (!level.all) system.cant_read_directory(path);
        pending.resize(level.pending);
        levels.pop_back();
        continue;
      }
      level.next = level.pending;
      level.all = pending.size() - level.pending < windows.directories;
      if (level.next == pending.size()) continue;
    }
    level.after = pending[level.next++];
    path += level.after.name();
    path += System::separator;
    if (!system.enter(path)) continue;
    if (!walk_files(system, path, windows.files, names)) {
      system.cant_read_directory(path);
      continue;
    }
    Level& below = levels.emplace_back();
    below.length = path.size();
    below.pending = below.next = pending.size();
  }
  return true;
}
