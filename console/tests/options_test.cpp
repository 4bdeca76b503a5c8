#include "console/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum : int { FOLLOW, QUIET, SILENT, ROOT, COLOR, EXCLUDE, LINES };

constexpr Option OPTIONS[] = {
    {FOLLOW, 0, "follow", "", "walk links to directories too"},
    {QUIET, 'q', "quiet", "", "no progress line"},
    {SILENT, 's', "silent", "", "print nothing"},
    {ROOT, 0, "root", "DIR", "the directory the files pair below"},
    {COLOR, 0, "color", "WHEN", "colour the output", true},
    {EXCLUDE, 'x', "exclude", "PATTERN", "leave out files whose names fit PATTERN"},
    {LINES, 'n', "", "N", "a letter alone"},
};

constexpr Program PROGRAM{"prog", "9.9", "A B", "About it.\n", OPTIONS, "Statuses.\n"};

// The options as "id=value" (or "id" without one), then "|" and the operands.
std::string parsed(const CommandLine& line) {
  std::string out;
  for (const GivenOption& given : line.options) {
    out += std::to_string(given.id);
    if (given.has_value) out.append("=").append(given.value);
    out += ' ';
  }
  out += '|';
  for (const std::string& operand : line.operands) out.append(" ").append(operand);
  return out;
}

TEST(Options, Parse) {
  const struct {
    std::vector<std::string> words;
    std::string result;  // parsed(), or the message of the usage error
  } cases[] = {
      {{"a", "b"}, "| a b"},
      // Options anywhere; "-" is an operand; "--" ends the options.
      {{"a", "--follow", "-", "-q"}, "0 1 | a -"},
      {{"--", "-q", "--follow"}, "| -q --follow"},
      {{"-q", "--", "--", "a"}, "1 | -- a"},
      // Clustered letters; the first that takes a value takes the rest of the word, or the next word.
      {{"-qs", "a"}, "1 2 | a"},
      {{"-qx*.tmp", "a"}, "1 5=*.tmp | a"},
      {{"-qx", "-s", "a"}, "1 5=-s | a"},
      // --name=VALUE and --name VALUE, even when the value begins with a dash; an empty value is one.
      {{"--root=/d", "--root", "-q", "--root="}, "3=/d 3=-q 3= |"},
      // An optional value is given only after "=".
      {{"--color", "a", "--color=never"}, "4 4=never | a"},
      {{"--exclude", "x", "--exclude=y"}, "5=x 5=y |"},
      // Usage errors, in the words coreutils' tools use.
      {{"--bogus", "a"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {{"a", "--root"}, "option '--root' requires an argument"},
      {{"-qz"}, "invalid option -- 'z'"},
      {{"-x"}, "option requires an argument -- 'x'"},
      {{"--fol"}, "unrecognized option '--fol'"},  // no abbreviations: a new option would break them
      {{"---quiet"}, "unrecognized option '---quiet'"},
      // A letter alone has no long name that "--" with nothing after it could find.
      {{"-n5", "-n", "6"}, "6=5 6=6 |"},
      {{"--=5"}, "unrecognized option '--=5'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"prog"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    CommandLine line;
    const std::optional<std::string> problem = parse_command_line(PROGRAM, words, line);
    EXPECT_EQ(problem ? *problem : parsed(line), c.result) << c.words[0];
    EXPECT_FALSE(line.done);
  }
}

TEST(Options, HelpAndVersionStopTheParse) {
  for (const std::string word : {"--help", "--version"}) {
    CommandLine line;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_command_line(PROGRAM, std::vector<std::string>{"prog", "-q", word, "--bogus"}, line), std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(line.done);
    EXPECT_EQ(out, word == "--help" ? help_text(PROGRAM) : "prog 9.9\n");
  }
  CommandLine line;
  EXPECT_EQ(parse_command_line(PROGRAM, std::vector<std::string>{"prog", "--help=x"}, line),
            "option '--help' doesn't allow an argument");
}

TEST(Options, HelpIsMadeFromTheTable) {
  static constexpr Option LONG[] = {
      {0, 'a', "", "N", "a letter alone, with a value"},
      {1, 0, "a-very-long-option-indeed", "VALUE",
       "its tag is too wide for the column, so its help begins on the next line and wraps there at word ends"},
  };
  static constexpr Program WIDE{"wide",
                                "1",
                                "FILE...",
                                "One line of about text that is long enough to be wrapped "
                                "at a word end before the eightieth column.\n",
                                LONG,
                                "0 fine, 2 trouble.\n"};
  EXPECT_EQ(help_text(WIDE),
            "Usage: wide [OPTION]... FILE...\n"
            "One line of about text that is long enough to be wrapped at a word end before\n"
            "the eightieth column.\n"
            "\n"
            "  -a N           a letter alone, with a value\n"
            "      --a-very-long-option-indeed=VALUE\n"
            "                 its tag is too wide for the column, so its help begins on the\n"
            "                 next line and wraps there at word ends\n"
            "      --help     show this help and exit\n"
            "      --version  show the version and exit\n"
            "      --         end the options: every later word is an operand\n"
            "\n"
            "0 fine, 2 trouble.\n");
  const std::string help = help_text(PROGRAM);
  EXPECT_NE(help.find("\n  -x, --exclude=PATTERN  leave out files whose names fit PATTERN\n"), std::string::npos)
      << help;
  EXPECT_NE(help.find("\n      --color[=WHEN]     colour the output\n"), std::string::npos) << help;
}

}  // namespace
