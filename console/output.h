// Standard output of a run: whether it failed, and the run's end with its status.
#pragma once

#include <string_view>

// Writes text to standard output, which only the main thread writes.
void write_output(std::string_view text);

// True once standard output has failed; the run then stops, since nothing it does can be seen.
bool output_failed();

// Writes out buffered output and gives the status the process ends with: status as it stands, or 3
// with one line on standard error when standard output could not be written.
int finish_output(int status, std::string_view program);
