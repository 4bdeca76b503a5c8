// UTF-8 as names carry it: one sequence at a time, and nothing assumed of the bytes around it.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the UTF-8 sequence of two to four bytes at text[at], with its code point in code: 0
// where none begins there (an ASCII byte, a stray or cut-short sequence, an overlong form, beyond
// U+10FFFF). A surrogate encoded on its own counts, as Windows names carry them so.
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t& code);
