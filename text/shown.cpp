#include "text/shown.h"

#include "text/utf8.h"

namespace {

// The characters beyond ASCII that could forge or reorder what a reader sees: the C1 controls, the
// line and paragraph separators and the bidirectional controls.
bool forging(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool ascii_control(unsigned char byte) { return byte <= 0x1F || byte == 0x7F; }

}  // namespace

std::string shown_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t code = 0;
    const std::size_t length = byte < 0x80 ? 0 : utf8_sequence(text, i, code);
    if (length != 0) {
      if (forging(code))
        out += '?';
      else
        out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // A byte on its own: ASCII, or one that is not part of UTF-8, where 0x80 to 0x9F are C1 controls.
    // A NUL ends every name the checkers see, but a report handed to fensum-compare may hold one.
    out += ascii_control(byte) || (byte >= 0x80 && byte <= 0x9F) ? '?' : text[i];
    ++i;
  }
  return out;
}

std::string shown_code_page(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (ascii_control(static_cast<unsigned char>(c))) c = '?';
  return out;
}
