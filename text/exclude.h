// Excludes: patterns of paths that fensum-tree and fensum-compare leave out. Wildcards '*' (any
// characters but '/'), '?' (one character but '/') and "[...]" (one character of a set, "[!...]" or
// "[^...]" one not in it, "a-z" a range); a character is a whole UTF-8 sequence, else one byte. A pattern without '/'
// matches a name at any depth; one with '/' the path below the root ("/" at its start only anchors it); one ending in
// '/' only directories, which are then not entered. A path matched as a directory leaves out everything below it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ExcludePattern {
  std::string text;               // without the '/' that anchors it or ends it
  bool anchored = false;          // matched against the path below the root, not a name
  bool directories_only = false;  // ended in '/'
  bool any_case = false;          // matched without regard to ASCII case wherever it is used
};

struct Excludes {
  std::vector<ExcludePattern> patterns;
};

// Adds one pattern; a message when it is empty or a set is not closed.
std::optional<std::string> add_exclude(Excludes& excludes, std::string_view pattern);
// Adds the patterns of a file's text, one a line (LF or CR LF); empty lines and lines beginning
// with '#' are left out. A message naming the line of a bad one.
std::optional<std::string> add_excludes_text(Excludes& excludes, std::string_view text);
// Adds the patterns of a file, as add_excludes_text; a message naming the file where it cannot
// be read or holds a bad pattern.
std::optional<std::string> add_excludes_from(Excludes& excludes, const std::string& file);
// Adds the files that the systems leave in the trees they touch (see JUNK_PATTERNS), matched
// without regard to case.
void add_junk_excludes(Excludes& excludes);

// The three options that give excludes, and taking one with its value (none for junk).
enum class ExcludeOption { pattern, file, junk };
std::optional<std::string> take_exclude_option(Excludes& excludes, ExcludeOption option, std::string_view value);

// The patterns --exclude-junk adds.
inline constexpr std::string_view JUNK_PATTERNS[] = {
    "Thumbs.db",
    "ehthumbs.db",
    "Desktop.ini",
    ".DS_Store",
    "._*",
    "Icon\r",
    ".directory",
    "System Volume Information/",
    "$RECYCLE.BIN/",
    "RECYCLER/",
    ".Spotlight-V100/",
    ".Trashes/",
    ".fseventsd/",
    ".TemporaryItems/",
    ".DocumentRevisions-V100/",
    ".Trash-*/",
};

// Whether path, below its root with '/' between its components, is left out: it, as a file or as
// a directory, or one of the directories it lies in. fold: without regard to ASCII case.
bool excluded_path(const Excludes& excludes, std::string_view path, bool directory, bool fold);

// Whether one more component of a walk, name in the directory whose path below the root is
// parent ("" or ending in '/'), is left out; its parent was not.
bool excluded_entry(const Excludes& excludes, std::string_view parent, std::string_view name, bool directory,
                    bool fold);

// Whether text matches pattern as a whole (the wildcards above).
bool wildcard_match(std::string_view pattern, std::string_view text, bool fold);
