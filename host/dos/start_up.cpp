// The words of the command line as DOS leaves them: word 0 the program's path, which DOS 3.0 and
// later put behind the environment, then the command tail of the program segment prefix, split at
// blanks and tabs outside double quotes (which are removed). No wildcard is expanded.
#include "host/start_up.h"

#include <cstdint>

#include "host/dos/interrupt.h"
#include "host/freestanding/command_tail.h"

namespace host {

namespace {

using dos::int21::peek;

std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
  return static_cast<std::uint16_t>(peek(segment, offset) | peek(segment, offset + 1) << 8);
}

// Behind the environment's strings (each ended by a NUL, the last by a second one) and a 16-bit
// count; empty before DOS 3.0 or without an environment.
std::string program_path() {
  dos::int21::Registers version;
  version.ax = 0x3000;
  dos::int21::call(version);
  const std::uint16_t environment = peek16(dos::int21::own_segment(), dos::int21::PSP_ENVIRONMENT);
  std::string path;
  if ((version.ax & 0xFF) < 3 || environment == 0) return path;
  std::uint16_t at = 0;
  while (peek16(environment, at) != 0)
    if (++at == 0x7FFF) return path;
  // DOS allows a path 128 characters.
  for (at += 4; path.size() < 128 && peek(environment, at) != 0; ++at) path += static_cast<char>(peek(environment, at));
  return path;
}

// The tail: a length byte and at most 127 characters, ended by a carriage return.
std::string tail() {
  const std::uint16_t psp = dos::int21::own_segment();
  const std::uint8_t length = peek(psp, dos::int21::PSP_TAIL);
  std::string text;
  for (std::uint16_t at = dos::int21::PSP_TAIL + 1; text.size() < length && text.size() < 127; ++at) {
    const char c = static_cast<char>(peek(psp, at));
    if (c == '\r') break;
    text += c;
  }
  return text;
}

}  // namespace

std::vector<std::string> command_line_words(int, char**) {
  std::vector<std::string> words{program_path()};
  append_command_words(words, tail());
  return words;
}

void prepare_output() {}

}  // namespace host
