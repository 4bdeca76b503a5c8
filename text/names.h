// The one order and the one case rule of names for every program: compared, ordered and upper-cased
// without regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

// Maps a..z onto A..Z and leaves every other byte as it is.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
void ascii_upper_in_place(std::string& text);

bool equal_ignoring_case(std::string_view a, std::string_view b);

// The order in which a search hands out its matches and fensum-compare lists its differences: by
// name without regard to ASCII case (each letter as its upper case), ties in byte order, so a tree
// and its copy list the same sequence. Negative, zero or positive, as strcmp.
int compare_names(std::string_view a, std::string_view b);
inline bool name_before(std::string_view a, std::string_view b) { return compare_names(a, b) < 0; }
