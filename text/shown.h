// Text from outside (names, command-line words, the lines of a report) as the programs print it.
#pragma once

#include <string>
#include <string_view>

// Each control character (0x00-0x1F, 0x7F, the C1 controls U+0080-U+009F, and bytes 0x80-0x9F that
// are not part of UTF-8), the line and paragraph separators U+2028 and U+2029 and the bidirectional
// controls (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) is shown as one '?', so that no name can
// forge or reorder what a reader sees. Every other byte, valid UTF-8 or not, is kept.
std::string shown(std::string_view text);
