// Text from outside (names, command-line words, the lines of a report) as the programs print it.
#pragma once

#include <string>
#include <string_view>

// Names as the hosts keep them, in UTF-8. Each control character (0x00-0x1F, 0x7F, the C1 controls
// U+0080-U+009F, and bytes 0x80-0x9F that are not part of UTF-8), the line and paragraph separators
// U+2028 and U+2029 and the bidirectional controls (Unicode's Bidi_Control: U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) is shown as one '?', so that no name can forge or reorder what a
// reader sees. Every other byte, valid UTF-8 or not, is kept.
std::string shown_utf8(std::string_view text);

// Names as DOS and OS/2 keep them, in a code page: bytes 0x80-0xFF are letters and signs there
// (0x82 is é and 0x90 É in 437 and 850, 0x80-0x9F are А-Я in 866), so only the control characters
// 0x00-0x1F and 0x7F are shown as '?'.
std::string shown_code_page(std::string_view text);

// By the rule of the system the program runs on.
inline std::string shown(std::string_view text) {
#if defined(__DOS__) || defined(__OS2__)
  return shown_code_page(text);
#else
  return shown_utf8(text);
#endif
}
