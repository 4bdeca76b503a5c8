/*
 * Parses command lines by a program's table of options and writes the help from the same table.
 * The options that every program has are in STANDARD, which is searched and listed after the
 * program's own. parse_command_line returns a message for a bad word, fit to be passed to
 * usage_error, and otherwise nothing. Help and version are printed during the parse, which then
 * stops with line.done set, so a return without a message doesn't mean that all the words were
 * read.
 */
#include "console/options.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/shown.h"

namespace {

// standard() knows these by id alone, so a program's own options must not use -1 or -2.
enum : int { HELP = -1, VERSION = -2 };

// Every program's own options end with these; "--" is listed with them, though no option.
constexpr std::array<Option, 2> STANDARD{{
    {HELP, 0, "help", "", "show this help and exit"},
    {VERSION, 0, "version", "", "show the version and exit"},
}};
constexpr std::string_view END_OF_OPTIONS_HELP = "end the options: every later word is an operand";

constexpr std::size_t WIDTH = 80;       // help lines are shorter than this
constexpr std::size_t WIDEST_TAG = 30;  // a tag wider than this has its help on the next line

// Names must match whole: "--verb" doesn't find "verbose". The program's table comes first, so its
// own "help" would win over the standard one. Options without a name are passed over, or "--=x"
// would find them.
const Option* find_long(const Program& program, std::string_view name) {
  for (const std::span<const Option> table : {program.options, std::span<const Option>(STANDARD)})
    for (const Option& option : table)
      if (!option.name.empty() && option.name == name) return &option;
  return nullptr;
}

const Option* find_letter(const Program& program, char letter) {
  for (const Option& option : program.options)
    if (option.letter != 0 && option.letter == letter) return &option;
  return nullptr;
}

void write_stdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Handles a standard option: true when it ended the parse.
bool standard(const Program& program, const Option& option, CommandLine& line) {
  if (option.id == HELP) {
    write_stdout(help_text(program));
  } else if (option.id == VERSION) {
    write_stdout(std::string(program.name) + " " + std::string(program.version) + "\n");
  } else {
    return false;
  }
  line.done = true;
  return true;
}

// "  -q, --quiet", "      --stamp-offset=HOURS", "      --color[=WHEN]".
std::string tag_of(const Option& option) {
  // Four spaces stand in for "  -q", and two below for the comma and space, so long names line up
  // with or without a letter.
  std::string tag = option.letter != 0 ? std::string("  -") + option.letter : std::string(4, ' ');
  if (!option.name.empty()) tag.append(option.letter != 0 ? ", --" : "  --").append(option.name);
  if (!option.value.empty()) {
    const bool attached = !option.name.empty() || option.value_optional;
    tag.append(option.value_optional ? "[" : "").append(attached ? "=" : " ").append(option.value);
    if (option.value_optional) tag += ']';
  }
  return tag;
}

// Appends text wrapped at word ends, every line from column on; the first goes on from at.
void append_wrapped(std::string& out, std::string_view text, std::size_t column, std::size_t at) {
  bool line_has_words = false;
  while (!text.empty()) {
    // A run of spaces gives empty words, which keeps the extra spaces within a line.
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Lines end at 79 columns at most: with at 74 a word of 4 letters makes 79 and stays, one of 5
    // makes 80 and moves down. A word too long for any line is left whole, on a line of its own.
    if (line_has_words && at + 1 + word.size() >= WIDTH) {
      out += '\n';
      at = 0;
      line_has_words = false;
    }
    if (line_has_words) {
      out += ' ';
      ++at;
    } else {
      // Only a line's first word is padded. After a tag of 13 in column 17 it gets 4 spaces; min
      // keeps the subtraction from wrapping when at is past the column.
      out.append(column - std::min(at, column), ' ');
      at = std::max(at, column);
    }
    out += word;
    at += word.size();
    line_has_words = true;
  }
  out += '\n';
}

// The tag, then the help in the column: beside the tag, or below it when the tag reaches the column.
void append_row(std::string& out, const std::string& tag, std::string_view help, std::size_t column) {
  out += tag;
  if (tag.size() + 2 <= column) return append_wrapped(out, help, column, tag.size());
  out += '\n';
  append_wrapped(out, help, column, 0);
}

// Each line of text as its own paragraph, wrapped.
void append_paragraphs(std::string& out, std::string_view text) {
  // An empty line in text comes out as an empty line, while a newline at the very end adds none.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    append_wrapped(out, text.substr(0, end), 0, 0);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

}  // namespace

std::string help_text(const Program& program) {
  // The widest tag within WIDEST_TAG sets the column, two spaces further on, so it is 32 at most
  // and one very long tag doesn't push all the help aside. The "--" row needs no measuring, as
  // "--version" is wider.
  std::size_t column = 0;
  for (const std::span<const Option> table : {program.options, std::span<const Option>(STANDARD)})
    for (const Option& option : table)
      if (const std::size_t width = tag_of(option).size(); width <= WIDEST_TAG) column = std::max(column, width + 2);
  std::string out = "Usage: " + std::string(program.name) + " [OPTION]... " + std::string(program.operands) + "\n";
  append_paragraphs(out, program.about);
  out += '\n';
  for (const std::span<const Option> table : {program.options, std::span<const Option>(STANDARD)})
    for (const Option& option : table) append_row(out, tag_of(option), option.help, column);
  append_row(out, "      --", END_OF_OPTIONS_HELP, column);
  out += '\n';
  append_paragraphs(out, program.statuses);
  return out;
}

// The first word, the program's name, is skipped. Options and operands may be mixed, and repeated
// options are all kept in the order given. After a message, line still holds what came before the
// bad word.
std::optional<std::string> parse_command_line(const Program& program, std::span<const std::string> words,
                                              CommandLine& line) {
  bool options_ended = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // An empty word and a lone "-" are operands, and so is a second "--".
    if (options_ended || word.size() < 2 || word[0] != '-') {
      line.operands.emplace_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word[1] == '-') {
      // Split at the first equals sign: "--name=a=b" has the value "a=b". "--name=" gives an empty
      // value with has_value set, which tells it from no value at all.
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(2, equals == std::string_view::npos ? word.size() : equals - 2);
      const Option* option = find_long(program, name);
      if (!option) return "unrecognized option '" + std::string(word) + "'";
      const std::string shown_name = "--" + std::string(name);
      GivenOption given{option->id, {}};
      if (equals != std::string_view::npos) {
        if (option->value.empty()) return "option '" + shown_name + "' doesn't allow an argument";
        given.value = word.substr(equals + 1);
        given.has_value = true;
      } else if (!option->value.empty() && !option->value_optional) {
        if (i + 1 == words.size()) return "option '" + shown_name + "' requires an argument";
        // The next word is taken whatever it looks like, even "--". An optional value is never
        // looked for there, only after an equals sign.
        given.value = words[++i];
        given.has_value = true;
      }
      if (standard(program, *option, line)) return std::nullopt;
      line.options.push_back(given);
    } else {
      // A cluster of letters: each an option, but the first that takes a value takes the rest.
      for (std::size_t at = 1; at < word.size(); ++at) {
        const Option* option = find_letter(program, word[at]);
        if (!option) return std::string("invalid option -- '") + word[at] + "'";
        GivenOption given{option->id, {}};
        if (!option->value.empty()) {
          // If q takes no value and n does, "-qn5" is q, then n with "5", and "-qn 5" means the
          // same. An optional value must be attached; without one the option is kept with
          // has_value unset.
          if (at + 1 < word.size()) {
            given.value = word.substr(at + 1);
          } else if (option->value_optional) {
            line.options.push_back(given);
            break;
          } else if (i + 1 < words.size()) {
            given.value = words[++i];
          } else {
            return std::string("option requires an argument -- '") + word[at] + "'";
          }
          given.has_value = true;
          line.options.push_back(given);
          break;
        }
        line.options.push_back(given);
      }
    }
  }
  return std::nullopt;
}

int usage_error(const Program& program, std::string_view message) {
  // The name is a string_view, which need not end in a null, so its length is passed along.
  // Returning the status lets a caller print and leave in one statement.
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n", static_cast<int>(program.name.size()),
               program.name.data(), shown(message).c_str(), static_cast<int>(program.name.size()), program.name.data());
  return USAGE_ERROR;
}
