// fensum's passes: the search through the Control Program services, and for each match the open
// with all other processes denied, the status query and the read.
#include <cstdio>

#include "driver/build.h"
#include "driver/directory_prefix.h"
#include "driver/output.h"
#include "driver/report_block.h"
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

void file_pass(Run& run, const std::string& full_path) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(full_path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR) {
    std::printf("\nCan't open the file... %s\n\n", shown(full_path).c_str());
    run.status = 2;
    return;
  }
  FILESTATUS3 status{};  // stays cleared when the query fails; the block shows it, and the run fails
  if (DosQueryFileInfo(file, FIL_STANDARD, status) != NO_ERROR) run.status = 2;
  const ReadResult read = read_pass(run.buffer, [file](std::span<std::uint8_t> buffer, std::size_t& count) {
    ULONG actual = 0;
    const APIRET result = DosRead(file, buffer, static_cast<ULONG>(buffer.size()), actual);
    count = actual;
    return result == NO_ERROR;
  });
  DosClose(file);
  if (read.failed) {
    std::printf("\nCan't read the file... %s\n\n", shown(full_path).c_str());
    run.status = 2;
    return;
  }
  print_report_block(full_path, read.byte_count,
                     StampFields{status.fdateLastWrite, status.ftimeLastWrite, status.cbFile}, read.crcs);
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
  if (index >= 2) std::printf("\n");
  std::string prefix = specification;
  qualify_directory(prefix);
  do {
    file_pass(run, prefix + found.achName);
  } while (!output_failed() && DosFindNext(search, found, count) == NO_ERROR);
}
