// The walk of whole trees, for fensum-tree's report and fensum-compare's directories: for each
// DIR, every directory below it in name order, depth first, and its regular files, read ahead as
// the checkers read them, each handed to a visitor as a record. Once workers read, the directories
// the walk comes to next are listed ahead of it on threads of their own (walk/list_ahead.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "driver/report_block.h"
#include "engine/pass.h"
#include "engine/read_ahead.h"
#include "host/error.h"
#include "text/exclude.h"

struct TreeOptions {
  bool follow = false;           // links to directories are walked, loops left out
  bool one_file_system = false;  // directories on another file system than their DIR's are left out
};

// What the walk hands its visitor, one record per item of the report in the report's order.
enum class RecordKind : std::uint8_t {
  file,                 // a regular file read: its fields
  cant_open,            // a regular file that could not be opened
  cant_read,            // a regular file that could not be read
  cant_read_directory,  // a directory that could not be opened or listed; its path ends in a separator
  link_not_followed,    // a link to a directory, left out without TreeOptions::follow
  loop_not_followed,    // a directory that is one of those it lies below, left out
  other_file_system,    // a directory on another file system, left out; its path ends in a separator
  not_found,            // a DIR that names no directory; its path is the DIR as typed
};

struct WalkRecord {
  RecordKind kind = RecordKind::file;
  std::string_view path;  // as it is, not shown: the full path from the DIR's prefix on
  BlockFields fields{};   // a file's
  int status = 0;         // the run's status after the record, when not 0
  bool next_dir = false;  // the first record of a DIR after the first
  // What WalkVisitor::prepare made of the record, where it is given; the path is then empty.
  std::string_view prepared{};
};

// What the visitor tells the walk after each record.
enum class WalkVerdict : std::uint8_t { go_on, stop };

struct WalkVisitor {
  // Takes each record on the thread that walks, in the report's order; stop ends the walk.
  std::function<WalkVerdict(const WalkRecord& record)> visit{};
  // Called for each file read, with its bytes, on the thread that read it; may be empty.
  std::function<void(std::uint64_t bytes)> file_done{};
  // Where given, called with each record but a DIR not found on the thread that made it, which may
  // be a worker, before visit takes it (next_dir is not known yet): what it appends to text reaches
  // visit as the record's prepared text, in place of its path. Work on each record that need not
  // be done on the thread that walks goes here.
  std::function<void(const WalkRecord& record, std::string& text)> prepare{};
};

struct ListedDirectory;  // a directory's listing, as the passes of its files read it

// A listing that passes handed out read, until the record of the last of them is visited.
struct HeldListing {
  std::shared_ptr<const ListedDirectory> listing;
  std::uint64_t last = 0;  // the number of that pass among those the walk handed out
};

// A walk and its state. A pass that still runs after the walk stopped reads its listing here: the
// walk is made before its workers and let go after them.
struct TreeWalk {
  TreeOptions options;
  std::span<std::uint8_t, READ_CHUNK> buffer;  // the read buffer of the thread that walks
  ReadAhead* ahead = nullptr;                  // the workers, or none: one file at a time
  WalkVisitor visitor{};
  // Paths left out, with the directories matched not entered; on hosts with drives without regard
  // to case, as their file systems name files.
  const Excludes* excludes = nullptr;
  std::uint64_t excluded = 0;  // files and directories left out
  // Told why a DIR could not be read ("DIR: why"), as it is printed in the report.
  std::function<void(std::string_view message)> dir_failed = {};
  // Told of a directory below a DIR that could not be read for want of descriptors or memory
  // ("PATH: why"): the run could not read all of its tree, whatever the tree holds.
  std::function<void(std::string_view message)> ran_short = {};
  int status = 0;  // 2 once a DIR was not found, or a file or a directory could not be read
  bool stopped = false;
  std::uint64_t items = 0;  // records visited so far
  std::deque<HeldListing> held{};
  std::uint64_t handed = 0;   // passes handed out
  std::uint64_t visited = 0;  // their records visited
};

// The directory prefix of a DIR as typed: with a separator after it, qualified with the current
// drive and directory as the checkers qualify a directory part, spelt as typed.
std::string tree_prefix(std::string_view dir);

// Why a directory could not be opened or listed, in words ("too many open files").
std::string_view failure_words(host::Error error);

// The records of every DIR (as typed), in turn, to walk.visitor. A DIR that is not there is
// not_found; one that is there but cannot be opened or listed is cant_read_directory.
void walk_trees(TreeWalk& walk, std::span<const std::string> dirs);
