// 8.3 names: the short upper-case names DOS reports, and DOS's way of matching them to a pattern.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// True when name is a valid 8.3 name without regard to case: 1 to 8 characters, optionally a dot
// and 1 to 3 more, each a letter, a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool is_short_name(std::string_view name);

// The 8.3 names of a directory's entries, given in the order of compare_names; the result is
// parallel to names. A valid 8.3 name is reported upper-cased; when several entries share that
// form, the first in order keeps it. Every other entry gets an alias: up to six of its upper-cased
// valid characters, '~', the lowest number that makes it unique (the six shrink to keep eight), and
// up to three characters of its last extension. An entry left without a name (no number fits) gets
// an empty one. The same names always give the same result.
std::vector<std::string> short_names(std::span<const std::string> names);

// DOS matching of an 8.3 name: the pattern's name (up to its dot) and extension are laid over the
// name's 8 and 3 characters, each field on its own; '?' matches one character or the end of its
// field, '*' the rest of its field, and characters beyond a field's width are ignored. So "*" alone
// is "????????" with a blank extension and matches only names without one; "*.*" matches every
// name. A pattern with a second dot is no 8.3 name and matches nothing ("A.TXT.BAK", "*.*.*").
bool short_name_match(std::string_view pattern, std::string_view name);

// A path component as DOS reads it: the name cut to 8 characters and the extension to 3, a dot that
// ends it dropped ("ABCDEFGHIJ" is "ABCDEFGH", "EXT.DIRX" "EXT.DIR", "SUB." "SUB"). Empty for one
// that DOS cannot read: more than one dot, or nothing before the dot.
std::string dos_reading(std::string_view component);

}  // namespace dos
