// Standard output of a run: names shown safely, and the run's end with its status.
#pragma once

#include <string>
#include <string_view>

// Names and command-line words are outside input: each control character (0x01-0x1F, 0x7F) is
// shown as '?', so that no file name can forge lines of a report.
std::string shown(std::string_view text);

// True once standard output has failed; the run then stops, since nothing it does can be seen.
bool output_failed();

// Writes out buffered output and gives the status the process ends with: status as it stands, or 3
// with one line on standard error when standard output could not be written.
int finish_output(int status, std::string_view program);
