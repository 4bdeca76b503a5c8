// What a file pass leaves to be printed, and why a pass runs again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "driver/report_block.h"

// Why a pass runs again alone on the main thread at its turn, with no other pass holding a file.
enum class Again : std::uint8_t {
  no,
  open_failed,  // its open failed on a worker as another pass of the run can make it fail: the second try
  own_output,   // its file is the program's own standard output, to hold everything printed before its block
  large,        // a worker found its file larger than LARGE_FILE before opening it: read in pieces
};

// What a file pass leaves to be printed: its report block or its failure line as text, never file
// data.
struct PassResult {
  std::string text;  // the report block, or a can't-open or can't-read line; with block, its path shown
  int status = 0;    // the run's status after this pass, when it is not 0
  Again again = Again::no;
  // A block left unprinted, for a reader of its values in the same process (the walk's visitor).
  std::optional<BlockFields> block{};
  // What text and block hold for such a reader, as the code that handed out the pass numbers its
  // items (the walk's record kinds).
  std::uint8_t kind = 0;
};

// A pass that printed line instead of a block.
inline PassResult failure_line(std::string line, int status = 2) { return PassResult{std::move(line), status}; }

// A pass that runs again alone at its turn, for why.
inline PassResult run_again(Again why) {
  PassResult result;
  result.again = why;
  return result;
}
