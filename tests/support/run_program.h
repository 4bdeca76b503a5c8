// Runs a built program the way a user would, and captures what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  std::string out;        // standard output, byte for byte
  std::string err;        // standard error
  int status = -1;        // exit status, or 128 + the signal that ended it
  long peak_rss_kib = 0;  // the most memory the program held at once
};

struct RunOptions {
  std::string directory;            // current directory of the program (any length); empty: the test's
  std::string stdout_path;          // send standard output to this file instead of capturing it
  std::vector<std::string> env;     // extra NAME=VALUE entries; TZ=UTC unless one sets TZ
  int max_open_files = 0;           // RLIMIT_NOFILE for the program, 0 to leave it
  long long max_address_space = 0;  // RLIMIT_AS in bytes, 0 to leave it
  int drop_to_uid = -1;             // run as this user (when the test runs as root)
};

// Runs the program file at path with argv as its words (argv[0] the name it is started under). In a
// cross build a program for the target processor runs under the emulator the tests run under.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& argv, const RunOptions& options = {});

// Runs the program with FENSUM_JOBS=1 and then with FENSUM_JOBS=8: reading one file at a time and
// reading ahead must give the same output and status, which the test's expectations then check.
// Gives the second run.
ProgramRun runs_agree(const std::string& path, const std::vector<std::string>& argv, RunOptions options = {});

// The words that make another program (a shell) run the built program at path: the path, or the
// emulator and the path.
std::vector<std::string> program_words(const std::string& path);

// Whether the built programs run under an emulator (a cross build), whose own needs (address space,
// descriptors) then count against the limits a test sets.
bool under_emulator();

// The built programs, as CMake names them to the tests.
std::string fensum_path();
