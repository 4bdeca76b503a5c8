// fensum's passes: the search through the Control Program services, and for each match the open
// with all other processes denied, the status query and the read.
#include <utility>

#include "control_program/doscalls.h"
#include "driver/directory_prefix.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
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

static_assert(ERROR_TOO_MANY_OPEN_FILES == OPEN_NO_HANDLE_LEFT && ERROR_SHARING_VIOLATION == OPEN_SHARING_VIOLATION);

// size_queried: the pass has queried its file's size already, in a first run that left the file to be
// read alone.
PassResult file_pass(Reader& reader, const std::string& full_path, [[maybe_unused]] bool& size_queried) {
#if defined(FENSUM_READS_AHEAD)
  // The size before the open, which the search leaves to the pass where its listing has none: a
  // large file is read alone. Queried in every mode, so that each makes the same calls in turn.
  if (!std::exchange(size_queried, true)) {
    FILESTATUS3 found{};
    if (DosQueryPathInfo(full_path, FIL_STANDARD, found) == NO_ERROR && leaves_to_read_alone(reader, found.cbFile))
      return read_alone();
  }
#endif
  HFILE file = 0;
  ULONG action = 0;
  bool retry_alone = false;
  if (const APIRET opened = open_match(
          reader,
          [&] {
            return DosOpen(full_path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                           OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr);
          },
          retry_alone);
      opened != NO_ERROR)
    return open_failure("\n" + std::string(CANT_OPEN) + shown(full_path) + "\n\n", retry_alone);
#if defined(FENSUM_READS_AHEAD)
  if (own_output(reader, file) == OwnOutput::at_its_turn) {
    DosClose(file);
    return at_its_turn();
  }
#endif
  FILESTATUS3 status{};  // stays cleared when the query fails; the block shows it, and the run fails
  const bool queried = DosQueryFileInfo(file, FIL_STANDARD, status) == NO_ERROR;
  const ReadResult read = read_file(reader, file, [file](std::span<std::uint8_t> buffer, std::size_t& count) {
    ULONG actual = 0;
    const APIRET result = DosRead(file, buffer, static_cast<ULONG>(buffer.size()), actual);
    count = actual;
    return result == NO_ERROR;
  });
  DosClose(file);
  if (read.failed) return failure_line("\n" + std::string(CANT_READ) + shown(full_path) + "\n\n");
  PassResult result{{}, queried ? 0 : 2};
  print_report_block(full_path, read.byte_count,
                     StampFields{status.fdateLastWrite, status.ftimeLastWrite, status.cbFile}, read.crcs, result.text);
  return result;
}

}  // namespace

void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index) {
  DosFindClose(HDIR_SYSTEM);
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  walk_specification(
      run, specification, index,
      [&] { return DosFindFirst(typed, search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD) == NO_ERROR; },
      [&] { return DosFindNext(search, found, count) == NO_ERROR; }, [&found] { return found.achName; },
      [&found] { return std::uint64_t{found.cbFile}; },
      [] {
        return [queried = false](Reader& reader, const std::string& full_path) mutable {
          return file_pass(reader, full_path, queried);
        };
      });
}
