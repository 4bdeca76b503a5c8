#include "driver/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/names.h"

namespace {
int output_error = 0;  // errno of the first failed write to standard output
}

namespace {

// The characters beyond ASCII that could forge or reorder what a reader sees: the C1 controls, the
// line and paragraph separators and the bidirectional controls.
bool forging(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t code = 0;
    const std::size_t length = byte < 0x80 ? 0 : host::utf8_sequence(text, i, code);
    if (length != 0) {
      if (forging(code))
        out += '?';
      else
        out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // A byte on its own: ASCII, or one that is not part of UTF-8, where 0x80 to 0x9F are C1 controls.
    const bool control = (byte >= 0x01 && byte <= 0x1F) || (byte >= 0x7F && byte <= 0x9F);
    out += control ? '?' : text[i];
    ++i;
  }
  return out;
}

bool output_failed() {
  if (output_error == 0 && std::ferror(stdout)) output_error = errno != 0 ? errno : EIO;
  return output_error != 0;
}

int finish_output(int status, std::string_view program) {
  errno = 0;
  if (std::fflush(stdout) != 0 && output_error == 0) output_error = errno != 0 ? errno : EIO;
  if (!output_failed()) return status;
  std::fprintf(stderr, "%.*s: can't write standard output: %s\n", static_cast<int>(program.size()), program.data(),
               std::strerror(output_error));
  return 3;
}
