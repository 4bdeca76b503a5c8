// Standard output of a run: names shown safely, and the run's end with its status.
#pragma once

#include <string>
#include <string_view>

// Names and command-line words are outside input: each control character (0x01-0x1F, 0x7F, the C1
// controls U+0080-U+009F, and bytes 0x80-0x9F that are not part of UTF-8), the line and paragraph
// separators U+2028 and U+2029 and the bidirectional controls (U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) is shown as one '?', so that no file name can forge or reorder what a reader sees.
std::string shown(std::string_view text);

// True once standard output has failed; the run then stops, since nothing it does can be seen.
bool output_failed();

// Writes out buffered output and gives the status the process ends with: status as it stands, or 3
// with one line on standard error when standard output could not be written.
int finish_output(int status, std::string_view program);
