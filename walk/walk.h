// The report of whole trees, as fensum-tree prints it and fensum-compare reads a directory: for
// each DIR, every directory below it in name order, depth first, and the report blocks of its
// regular files, read ahead as the checkers read them.
#pragma once

#include <cstdint>
#include <functional>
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

// Takes the next piece of the report, in order: its text, or a block left unprinted
// (TreeWalk::unprinted_blocks); false once it can take no more (the walk then stops).
using ReportSink = std::function<bool(const PassResult& piece)>;

// Called for each file read, with its bytes, on the thread that read it.
using FileDone = std::function<void(std::uint64_t bytes)>;

struct TreeWalk {
  TreeOptions options;
  std::span<std::uint8_t, READ_CHUNK> buffer;  // the read buffer of the thread that walks
  ReadAhead* ahead = nullptr;                  // the workers, or none: one file at a time
  ReportSink sink;
  FileDone file_done;  // may be empty
  // The files' blocks reach the sink unprinted (PassResult::block), for a reader of their values,
  // with the path as it is (not shown) in PassResult::text.
  bool unprinted_blocks = false;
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
  std::uint64_t items = 0;  // of the report, given to the sink so far
};

// The directory prefix of a DIR as typed: with a separator after it, qualified with the current
// drive and directory as the checkers qualify a directory part, spelt as typed.
std::string tree_prefix(std::string_view dir);

// The banner, under the name the program was started as (shown upper-cased, as the checkers show
// theirs), and the echo line: every DIR's prefix, each followed by two blanks.
std::string tree_report_head(std::string_view program_name, std::span<const std::string> dirs);

// Why a directory could not be opened or listed, in words ("too many open files").
std::string_view failure_words(host::Error error);

// The line that ends the report of a run, after its items: how many there were.
std::string tree_report_end(std::uint64_t items);

// The report of every DIR (as typed) after the head, through walk.sink. DIRs after the first have
// one more empty line before their first item, as the checkers' file specifications have. A DIR
// that is not there is "Not found"; one that is there but cannot be opened or listed is a line that
// says it cannot be read.
void walk_trees(TreeWalk& walk, std::span<const std::string> dirs);
