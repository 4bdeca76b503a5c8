// What the start-up hands the main routine: the words of the command line, and standard output
// ready for the report.
#pragma once

#include <string>
#include <vector>

namespace host {

// The words of the command line, word 0 the name the program was started under. Here they are
// argv as the shell split them; on Windows the command line's own text, split at blanks and tabs
// outside double quotes (which are removed), with no wildcard expanded, and turned into UTF-8.
std::vector<std::string> command_line_words(int argc, char** argv);

// Makes standard output show every name legibly: on a Windows console, UTF-8 for as long as the
// program runs. Elsewhere it is left as it is.
void prepare_output();

// Whether standard output or standard error is a terminal (on Windows a console), where a
// progress line may be shown.
enum class StandardStream { output, error };
bool is_terminal(StandardStream stream);

// Whether standard output is a terminal that shows the terminal's colour sequences (SGR): on
// Windows a console, asked to take them for as long as the program runs (Windows 10 on).
bool terminal_takes_colours();

}  // namespace host
