/*
 * Splits in one pass with two flags: whether a word has begun, and whether separators currently
 * belong to it.
 */
#include "host/win32/command_line.h"

namespace host::win32 {

std::vector<std::wstring> split_command_line(std::wstring_view text) {
  std::vector<std::wstring> words;
  std::wstring word;
  bool in_word = false, quoted = false;
  for (const wchar_t c : text) {
    if (!quoted && (c == L' ' || c == L'\t')) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == L'"')
      quoted = !quoted;
    else
      word += c;
  }
  // Ends the last word, even inside a quote left open.
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace host::win32
