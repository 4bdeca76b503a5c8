// The command line of a program with options (fensum-tree, fensum-compare): one table of its
// options, from which the words are parsed and --help is made, and its usage errors.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/exclude.h"

// A command-line word that is wrong ends the run with this status, as any other trouble does.
constexpr int USAGE_ERROR = 2;

// One option, as the program names it, parses it and explains it.
struct Option {
  int id;                       // the program's own number for it (from 0), handed back when given
  char letter;                  // its short name ("-q"), or 0 for none
  std::string_view name;        // its long name without the dashes ("quiet")
  std::string_view value;       // what it takes, as --help names it ("HOURS"); empty for nothing
  std::string_view help;        // what it does, for --help, which wraps it
  bool value_optional = false;  // the value is given only as --name=VALUE
};

// What a program says of itself, around its options.
struct Program {
  std::string_view name;      // "fensum-tree"
  std::string_view version;   // "2.0"
  std::string_view operands;  // after "Usage: NAME [OPTION]... ", such as "DIR..."
  std::string_view about;     // after the usage line: paragraphs, one a line, which --help wraps
  std::span<const Option> options;
  std::string_view statuses;  // after the options, as about: what the exit statuses mean
};

// The option that leaves out the progress line: one meaning of -q in every program that draws one.
constexpr Option quiet_option(int id) { return {id, 'q', "quiet", "", "no progress line on standard error"}; }

// How a program that walks directories walks them, as fensum-tree and fensum-compare both do.
constexpr Option follow_option(int id) {
  return {id, 0, "follow", "", "walk links to directories too (loops are left out)"};
}
constexpr Option one_file_system_option(int id) {
  return {id, 0, "one-file-system", "", "stay on the file system of each directory walked"};
}

// The options that leave paths out, in every program that walks trees (see text/exclude.h).
constexpr Option exclude_option(int id) {
  return {id, 0, "exclude", "PATTERN",
          "leave out the files and directories PATTERN matches: a name at any depth, with '/' a path below "
          "the root, ending in '/' only directories; wildcards * ? [...]; may be given again"};
}
constexpr Option exclude_from_option(int id) {
  return {id, 0, "exclude-from", "FILE", "the patterns of FILE, one a line ('#' begins a comment line)"};
}
constexpr Option exclude_junk_option(int id) {
  return {id, 0, "exclude-junk", "",
          "leave out the files the systems leave in trees (Thumbs.db, desktop.ini, .DS_Store, ._*, "
          "System Volume Information/, $RECYCLE.BIN/, ...: see the manual)"};
}

struct GivenOption {
  int id;
  std::string_view value;  // empty when it takes none, or an optional value was left out
  bool has_value = false;
};

// Takes given, one of the three exclude options, into excludes: the program numbers their rows
// (exclude_option, exclude_from_option, exclude_junk_option) one after another from first. Gives the
// message where its value is wrong.
inline std::optional<std::string> take_exclude(Excludes& excludes, const GivenOption& given, int first) {
  const ExcludeOption option = given.id == first       ? ExcludeOption::pattern
                               : given.id == first + 1 ? ExcludeOption::file
                                                       : ExcludeOption::junk;
  return take_exclude_option(excludes, option, given.value);
}

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  bool done = false;  // --help or --version was given, and its text written to standard output
};

// Parses words (the program's name first): options anywhere among the operands, "--" ending them,
// "-" an operand, clustered short options, --name=VALUE and --name VALUE, -xVALUE and -x VALUE.
// --help and --version write their text and stop the parse. Gives the message of the first word that
// is wrong, or nothing.
std::optional<std::string> parse_command_line(const Program& program, std::span<const std::string> words,
                                              CommandLine& line);

// The text --help writes.
std::string help_text(const Program& program);

// Writes "NAME: message" and the line that points to --help on standard error; gives USAGE_ERROR.
// The message is shown as the programs show names: it may quote command-line words.
int usage_error(const Program& program, std::string_view message);
