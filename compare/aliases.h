// The 8.3 aliases that DOS shows for long names: which names have the form of one, and which long
// names could have a given one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// An alias taken apart: NAME~N.EXT as its prefix NAME, the length of its tail ~N, and EXT. The
// tail is a number (DOS, Windows), or letters and digits made from the long name (Wine).
struct AliasForm {
  std::string_view prefix;
  std::size_t tail = 0;
  std::string_view extension;
  // Windows names the fifth and later files of one prefix by two characters of the basis and four
  // hexadecimal digits of a hash: AB12CD~1.
  bool hashed = false;
};

// The parts of name when it has the form of an alias in any case: a prefix, '~' and letters or
// digits, eight characters at most, and an extension of three at most.
std::optional<AliasForm> alias_form(std::string_view name);

// True when name has the form of an alias as DOS spells one: upper case.
bool looks_like_alias(std::string_view name);
// True when some name of a path ('/' between names) looks like an alias so.
bool has_alias_component(std::string_view path);

// What DOS keeps of a long name in the alias it makes, folded to lower case: the basis (the valid
// characters of the part before the last dot, or of all of it where its only dot leads) and the
// extension (the first three valid characters after that dot). Invalid characters are either left
// out or shown as '_', as DOS and its copying tools differ in this: underscored chooses.
std::string alias_basis(std::string_view name, bool underscored);
std::string alias_extension(std::string_view name, bool underscored);

// True when two aliases, made by tools that treat a long name's invalid characters apart (left out
// or shown as '_'), could be one long name's: the same tail, and prefixes and extensions that agree
// but for underscores, one cut shorter than the other.
bool aliases_could_agree(std::string_view a, std::string_view b);

// True when the long name could be shown by the alias: the alias's extension is the name's, and
// its prefix is the name's basis cut to the characters that the alias's tail leaves of eight (or,
// for a hashed alias, begins with the basis's first two).
bool could_have_alias(std::string_view name, std::string_view alias);
