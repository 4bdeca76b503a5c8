// A side read from a pipe or standard input, which cannot be read again: the bytes taken from it are
// kept, in memory while the side is held there, in a nameless temporary file once it streams, so
// that a side found late not to be one to pair as it comes is read again from the copy and the
// rest of the stream.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "compare/spill.h"

struct SideCopy {
  bool on = false;        // the side's bytes are being kept
  std::string directory;  // of the temporary file
  std::string held;       // the bytes kept before the file is made (all of them where it is not)
  SpillFile file;
};

// Starts keeping: first holds the bytes already taken from the stream.
void start_side_copy(SideCopy& copy, const std::string& directory, std::string_view first);
// Keeps the next bytes taken; throws SpillFailure where the file cannot be written.
void keep_side_bytes(SideCopy& copy, std::string_view bytes);
// The side streams: what is held goes to a new temporary file, and what comes after it. False where
// the file cannot be made, and then everything stays held.
bool copy_side_to_file(SideCopy& copy);
// The side is read once, the other way: nothing more is kept.
void drop_side_copy(SideCopy& copy);
// The copy's file, with the rest of stream appended, from its start; nullptr, with errno set, where
// the stream cannot be read. Throws SpillFailure where the file cannot be written.
std::FILE* side_copy_again(SideCopy& copy, std::FILE* stream);
