/*
 * Runs split_command_line over a table of whole lines and compares the words. Quotes group blanks
 * and vanish, may open in the middle of a word, and may stay open to the end.
 */
#include "host/win32/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, SplitsAtBlanksAndTabsOutsideQuotes) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> words;
  };
  // An empty line gives no word at all, while an empty pair of quotes gives one empty word.
  const Case cases[] = {
      {L"fensum *.txt nofile.x", {L"fensum", L"*.txt", L"nofile.x"}},
      {L"  fensum \t a\tb  ", {L"fensum", L"a", L"b"}},
      {L"\"C:\\Program Files\\fensum.exe\" *.*", {L"C:\\Program Files\\fensum.exe", L"*.*"}},
      {L"fensum \"my file.txt\" dir\"with space\"s\\x", {L"fensum", L"my file.txt", L"dirwith spaces\\x"}},
      {L"fensum \"C:\\DIR\\\" next", {L"fensum", L"C:\\DIR\\", L"next"}},  // a backslash escapes nothing
      {L"fensum \"\" end", {L"fensum", L"", L"end"}},
      {L"fensum \"open to the end", {L"fensum", L"open to the end"}},
      {L"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::win32::split_command_line(c.line), c.words);
}

}  // namespace
