/*
 * Copies the command line into strings, and lets isatty decide whether output takes colours.
 */
#include "host/start_up.h"

#include <unistd.h>

namespace host {

std::vector<std::string> command_line_words(int argc, char** argv) {
  std::vector<std::string> words;
  // A null entry becomes an empty word, as no string can be built from null.
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return words;
}

void prepare_output() {}

bool is_terminal(StandardStream stream) {
  return isatty(stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool terminal_takes_colours() { return is_terminal(StandardStream::output); }

}  // namespace host
