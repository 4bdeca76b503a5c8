// The start-up on Windows: the command line from its own text, and a console shown UTF-8.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/start_up.h"
#include "host/win32/command_line.h"
#include "host/win32/wide.h"

// The runtime must expand no wildcards in the command line: the checker matches them itself.
extern "C" {
int _dowildcard = 0;
}

namespace host {

namespace {
UINT console_code_page = 0;  // the console's output code page before the run, 0 when not changed
}

std::vector<std::string> command_line_words(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> words;
  for (const std::wstring& word : win32::split_command_line(GetCommandLineW())) words.push_back(win32::narrow(word));
  return words;
}

void prepare_output() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;  // not a console: bytes as written
  console_code_page = GetConsoleOutputCP();
  if (console_code_page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  std::atexit([] {
    std::fflush(stdout);
    SetConsoleOutputCP(console_code_page);
  });
}

bool is_terminal(StandardStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) !=
         0;
}

bool terminal_takes_colours() {
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
  constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
  static DWORD console_mode = 0;  // the console's mode before the run
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(output, &console_mode)) return false;
  if (console_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  if (!SetConsoleMode(output, console_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  std::atexit([] {
    std::fflush(stdout);
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), console_mode);
  });
  return true;
}

}  // namespace host
