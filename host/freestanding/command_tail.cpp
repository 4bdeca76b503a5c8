/*
 * Splits a command tail into words placed after the program's path.
 */
#include "host/freestanding/command_tail.h"

namespace host {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> command_words(std::string program, std::string_view tail) {
  std::vector<std::string> words{std::move(program)};
  for (std::size_t i = 0; i < tail.size();) {
    if (blank(tail[i])) {
      ++i;
      continue;
    }
    std::string& word = words.emplace_back();
    // Quotes may open inside a word: a" b"c gives a bc, and "" an empty word; an unclosed quote
    // runs to the tail's end.
    for (bool quoted = false; i < tail.size() && (quoted || !blank(tail[i])); ++i) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        word += tail[i];
    }
  }
  return words;
}

}  // namespace host
