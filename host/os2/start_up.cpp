// The words of the command line as OS/2 hands it to a program: word 0 the program's name as the
// command was given, then the command tail split at blanks and tabs outside double quotes.
#include "host/start_up.h"

#include <cstring>

#include "host/freestanding/command_tail.h"

// Set by the start-up (start.S).
extern "C" const char* os2_command_line;
const char* os2_command_line = nullptr;

namespace host {

std::vector<std::string> command_line_words(int, char**) {
  if (os2_command_line == nullptr) return {std::string()};
  std::vector<std::string> words{std::string(os2_command_line)};
  append_command_words(words, os2_command_line + words[0].size() + 1);
  return words;
}

void prepare_output() {}

}  // namespace host
