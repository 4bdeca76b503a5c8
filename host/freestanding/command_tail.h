// The words of a command line that DOS or OS/2 hands a program as the program's path and its tail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Word 0 program, then the words of tail, split at blanks and tabs outside double quotes (which are
// removed). No wildcard is expanded, and a backslash is an ordinary character.
std::vector<std::string> command_words(std::string program, std::string_view tail);

}  // namespace host
