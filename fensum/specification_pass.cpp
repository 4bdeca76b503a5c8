// fensum's passes: the search through the Control Program services, and for each match the open
// with all other processes denied, the status query and the read.
#include <cstdio>

#include "driver/directory_prefix.h"
#include "driver/output.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
#include "os2/doscalls.h"
#include "text/shown.h"

const char* const VERSION_TEXT = "Version 2.0,rvk   7/25/92";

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

PassResult file_pass(Reader& reader, const std::string& full_path) {
  HFILE file = 0;
  ULONG action = 0;
  if (const APIRET opened = DosOpen(full_path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr);
      opened != NO_ERROR) {
    PassResult result = failure_line("\nCan't open the file... " + shown(full_path) + "\n\n");
    // No descriptor left, or a lock: another worker's file may have been the cause.
    result.retry_alone =
        (opened == ERROR_TOO_MANY_OPEN_FILES || opened == ERROR_SHARING_VIOLATION) && reader.ahead != nullptr;
    return result;
  }
  FILESTATUS3 status{};  // stays cleared when the query fails; the block shows it, and the run fails
  const bool queried = DosQueryFileInfo(file, FIL_STANDARD, status) == NO_ERROR;
  const ReadResult read = read_file(reader, status.cbFile, [file](std::span<std::uint8_t> buffer, std::size_t& count) {
    ULONG actual = 0;
    const APIRET result = DosRead(file, buffer, static_cast<ULONG>(buffer.size()), actual);
    count = actual;
    return result == NO_ERROR;
  });
  DosClose(file);
  if (read.failed) return failure_line("\nCan't read the file... " + shown(full_path) + "\n\n");
  return PassResult{{},
                    full_path,
                    read.byte_count,
                    StampFields{status.fdateLastWrite, status.ftimeLastWrite, status.cbFile},
                    read.crcs,
                    queried ? 0 : 2};
}

}  // namespace

void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index) {
  const std::string pattern = typed;
  DosFindClose(HDIR_SYSTEM);
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  if (DosFindFirst(pattern, search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD) != NO_ERROR) {
    std::printf("%s Not found\n\n", shown(specification).c_str());
    run.status = 2;
    return;
  }
  if (index >= 2) {
    std::printf("\n");
    output_failed();  // a failed write is noted now, while errno still says why
  }
  std::string prefix = specification;
  qualify_directory(prefix);
  do {
    run_file_pass(run, [full_path = prefix + found.achName](Reader& reader) { return file_pass(reader, full_path); });
  } while (!output_failed() && DosFindNext(search, found, count) == NO_ERROR);
  end_file_passes(run);
}
