// What FENSUMT's run (main.cpp) takes from the system it is built for: DOS (dos.cpp) or OS/2
// (os2.cpp). Both print through print_item, which keeps the run's status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/pass.h"

// The version text of the banner: it tells a reader of the report which names to expect.
extern const std::string_view FENSUMT_VERSION;
// The help's sentence on the names the report shows and how deep the walk goes.
extern const std::string_view FENSUMT_NAMES;

// The name shown in the banner and the usage text, from word 0 as the system passed it.
std::string fensumt_name(const std::string& word0);

// The DIR as the run uses and shows it, from the word as typed.
std::string fensumt_dir(std::string_view typed);

// The directory prefix of a DIR: with a separator after it unless it ends in one or in a drive's
// colon, qualified with the current drive and directory as the checker of this system qualifies a
// directory part.
std::string fensumt_prefix(const std::string& dir);

// What became of a DIR: its tree was walked, or, with nothing printed, it is not there, or it is there
// but could not be listed.
enum class DirWalk { walked, absent, unread };

// Prints the report of the tree below prefix through print_item, reading with buffer.
DirWalk fensumt_walk(const std::string& prefix, std::span<std::uint8_t, READ_CHUNK> buffer);

// Writes one item of the report (a block, or a line with its empty lines) and takes its status;
// the first item of every DIR after the first gets one more empty line in front.
void print_item(std::string_view text, int status = 0);
// A line in place of a block: an empty line, what, the path shown, two line ends.
void print_line(std::string_view what, std::string_view path, int status);
// True once standard output has failed: nothing more is walked.
bool output_stopped();
