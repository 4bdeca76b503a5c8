// The directory prefix of a command-line pattern: its directory part, qualified with the current
// drive and directory, so that prefix + a match's name is the path that is opened and shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path syntax a build qualifies in. With drives: "E:", the backslash as separator (the forward
// slash, which the system's services take as one too, counts as well), a colon ending a drive.
// Without: '/' alone, no drives, the colon and the backslash ordinary characters.
struct PathSyntax {
  char separator;
  bool drives;
};
inline constexpr PathSyntax DRIVE_SYNTAX{'\\', true};
inline constexpr PathSyntax POSIX_SYNTAX{'/', false};
#if defined(_WIN32) || defined(__OS2__) || defined(__DOS__)
inline constexpr PathSyntax HOST_SYNTAX = DRIVE_SYNTAX;
#else
inline constexpr PathSyntax HOST_SYNTAX = POSIX_SYNTAX;
#endif

constexpr bool is_separator(PathSyntax syntax, char c) { return c == syntax.separator || (syntax.drives && c == '/'); }

// Inserts source in front of the character at position (never beyond the end of destination).
void insert_text(std::string& destination, std::string_view source, std::size_t position);

// Cuts text after its last separator (or, with drives, colon); empty when it has neither.
template <PathSyntax S>
void cut_to_directory_part(std::string& text) {
  std::size_t keep = text.size();
  while (keep > 0 && !is_separator(S, text[keep - 1]) && !(S.drives && text[keep - 1] == ':')) --keep;
  text.resize(keep);
}

// Rewrites an upper-cased pattern into its directory prefix. current_disk() gives the
// current drive's number (1 for A), current_dir() its current directory without drive and leading
// separator (empty at the root), or nothing when the host cannot give it; the directory part then
// stays the prefix unchanged, a path from the current directory to the one the search listed. Neither
// is asked when the pattern does not need it.
template <PathSyntax S, class CurrentDisk, class CurrentDir>
void qualify_directory_with(std::string& text, CurrentDisk current_disk, CurrentDir current_dir) {
  cut_to_directory_part<S>(text);
  std::size_t root = 0;  // where a rooted directory part has its first separator
  if constexpr (S.drives) {
    if (text.find(':') != std::string::npos) return;  // a drive named is never completed
    insert_text(text, " :", 0);
    text[0] = static_cast<char>(0x40 + current_disk());
    root = 2;
  }
  if (text.size() > root && is_separator(S, text[root])) return;
  std::optional<std::string> directory = current_dir();
  if (!directory) {
    text.erase(0, root);
    return;
  }
  if (!directory->empty()) *directory += S.separator;
  insert_text(text, *directory, root);
  insert_text(text, std::string_view(&S.separator, 1), root);
}
