// The words main receives: word 0 the program's path, which DOS 3.0 and later leave behind the
// environment, and the others the command tail of the program segment prefix, split at blanks and
// tabs outside double quotes (which are removed). No wildcard is expanded.
#include <cstddef>
#include <cstdint>

#include "host/dos/int21.h"
#include "host/dos/start.h"

int dos_argc = 0;
char** dos_argv = nullptr;

namespace {

// A tail holds at most 127 characters, so at most 64 words; a path behind the environment fits in
// the 128 characters that DOS itself allows a path.
char path_text[128];
char tail_text[128];
char* words[1 + 64 + 1];

// The path behind the environment: past the strings, each ended by a NUL and the last by a second
// NUL, and past the count of strings that follow (a 16-bit word).
void read_program_path() {
  dos::int21::Registers version;
  version.ax = 0x3000;
  dos::int21::call(version);
  if ((version.ax & 0xFF) < 3) return;
  const std::uint16_t psp = dos::int21::own_segment();
  const std::uint16_t environment = static_cast<std::uint16_t>(
      dos::int21::peek(psp, dos::int21::PSP_ENVIRONMENT) | dos::int21::peek(psp, dos::int21::PSP_ENVIRONMENT + 1) << 8);
  if (environment == 0) return;
  std::uint16_t at = 0;
  while (dos::int21::peek(environment, at) != 0 || dos::int21::peek(environment, at + 1) != 0) {
    if (++at >= 0x7FFF) return;
  }
  at += 4;
  for (std::size_t i = 0; i + 1 < sizeof path_text; ++i) {
    const char c = static_cast<char>(dos::int21::peek(environment, static_cast<std::uint16_t>(at + i)));
    if (c == '\0') break;
    path_text[i] = c;
  }
}

// Splits the tail in place: a word is copied over itself without its quotes and ended by a NUL.
void split_tail() {
  const std::uint16_t psp = dos::int21::own_segment();
  std::uint8_t length = dos::int21::peek(psp, dos::int21::PSP_TAIL);
  if (length > 127) length = 127;
  for (std::uint8_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(dos::int21::peek(psp, dos::int21::PSP_TAIL + 1 + i));
    if (c == '\r') break;
    tail_text[i] = c;
  }
  char* read = tail_text;
  char* write = tail_text;
  while (*read != '\0') {
    if (*read == ' ' || *read == '\t') {
      ++read;
      continue;
    }
    words[dos_argc++] = write;
    bool quoted = false;
    for (; *read != '\0' && (quoted || (*read != ' ' && *read != '\t')); ++read) {
      if (*read == '"')
        quoted = !quoted;
      else
        *write++ = *read;
    }
    if (*read != '\0') ++read;
    *write++ = '\0';
  }
}

}  // namespace

void dos_prepare() {
  dos_run_constructors();
  read_program_path();
  words[dos_argc++] = path_text;
  split_tail();
  dos_argv = words;
}
