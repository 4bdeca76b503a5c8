// The words of a command line that DOS or OS/2 hands a program as the program's path and its tail.
// Defined here, so that it is built into the start-up that calls it, as small as the DOS program's
// one segment needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Appends to words (which hold word 0, the program) the words of tail, split at blanks and tabs
// outside double quotes (which are removed). No wildcard is expanded, and a backslash is an
// ordinary character.
inline void append_command_words(std::vector<std::string>& words, std::string_view tail) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (std::size_t i = 0; i < tail.size();) {
    if (blank(tail[i])) {
      ++i;
      continue;
    }
    std::string& word = words.emplace_back();
    for (bool quoted = false; i < tail.size() && (quoted || !blank(tail[i])); ++i) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        word += tail[i];
    }
  }
}

}  // namespace host
