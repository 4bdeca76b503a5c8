// fensum's passes: the search through the Control Program services, and for each match the open
// with all other processes denied, the status query and the read.
#include <utility>

#include "control_program/doscalls.h"
#include "driver/directory_prefix.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
#include "engine/file_pass.h"
#include "text/report_words.h"
#include "text/shown.h"

const char* const VERSION_TEXT = report_words::FENSUM_VERSION.data();

std::string program_name(const std::string& word0) { return word0; }

void end_program(int status) { DosExit(EXIT_PROCESS, static_cast<ULONG>(status)); }

void qualify_directory(std::string& text) {
  ULONG disk = 0, map = 0;
  if (DosQueryCurrentDisk(disk, map) != NO_ERROR) {
    // No drive to name (on Windows, a current directory on a network share): the directory part
    // stays the prefix unchanged. The match is opened through its search all the same.
    cut_to_directory_part<HOST_SYNTAX>(text);
    return;
  }
  qualify_directory_with<HOST_SYNTAX>(
      text, [disk] { return disk; },
      [disk]() -> std::optional<std::string> {
        std::string directory;
        if (DosQueryCurrentDir(disk, directory) != NO_ERROR) return std::nullopt;
        return directory;
      });
}

namespace {

using namespace report_words;

// A match, opened with all other processes denied, through the Control Program services.
struct ControlProgramFile {
  using Error = APIRET;
  static constexpr FileErrors<Error> ERRORS{ERROR_TOO_MANY_OPEN_FILES, ERROR_SHARING_VIOLATION, ERROR_READ_FAULT};

  const std::string& full_path;
  [[maybe_unused]] bool& size_queried;  // in a first run that left the file to be read alone
  HFILE file = 0;

#if defined(FENSUM_READS_AHEAD)
  // The size before the open, which the search leaves to the pass where its listing has none: a
  // large file is read alone. Queried in every mode, so that each makes the same calls in turn.
  bool leaves_to_read_alone(const Reader& reader) {
    if (std::exchange(size_queried, true)) return false;
    FILESTATUS3 found{};
    return DosQueryPathInfo(full_path, FIL_STANDARD, found) == NO_ERROR && ::leaves_to_read_alone(reader, found.cbFile);
  }
#endif
  Error open() {
    ULONG action = 0;
    return DosOpen(full_path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr);
  }
#if defined(FENSUM_READS_AHEAD)
  host::File& host_file() const { return ::host_file(file); }
#endif
  bool status(StampFields& stamp, bool /*written: the query is made after it*/) {
    FILESTATUS3 status{};
    if (DosQueryFileInfo(file, FIL_STANDARD, status) != NO_ERROR) return false;
    stamp = StampFields{status.fdateLastWrite, status.ftimeLastWrite, status.cbFile};
    return true;
  }
  bool read(std::span<std::uint8_t> buffer, std::size_t& count) {
    ULONG actual = 0;
    const APIRET result = DosRead(file, buffer, static_cast<ULONG>(buffer.size()), actual);
    count = actual;
    return result == NO_ERROR;
  }
  void close() { DosClose(file); }
  static std::string failure(std::string_view words, Error /*error*/, const std::string& path) {
    std::string line(1, '\n');
    line.append(words).append(shown(path)).append("\n\n");
    return line;
  }
};

}  // namespace

void pattern_pass(Run& run, const std::string& pattern, const std::string& typed, std::size_t index) {
  DosFindClose(HDIR_SYSTEM);
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  walk_pattern(
      run, pattern, index,
      [&] { return DosFindFirst(typed, search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD) == NO_ERROR; },
      [&] { return DosFindNext(search, found, count) == NO_ERROR; }, [&found] { return found.achName; },
      [&found] { return std::uint64_t{found.cbFile}; },
      [] {
        return [queried = false](Reader& reader, const std::string& full_path) mutable {
          ControlProgramFile file{full_path, queried};
          return file_pass(reader, file, full_path);
        };
      });
}
