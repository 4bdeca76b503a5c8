// FENSUMT.EXE's walk over the Control Program services: each directory scanned with DosFindFirst
// and DosFindNext for its files, hidden and system ones included, and its subdirectories; each file
// opened as fensum-tree opens it, writers denied, so that two checks of one tree read side by side,
// its size and stamp queried from it.
#include <string>

#include "control_program/doscalls.h"
#include "driver/directory_prefix.h"
#include "fensumt/system.h"
#include "text/names.h"
#include "text/report_words.h"
#include "walk/ordered_walk.h"

const std::string_view FENSUMT_VERSION = report_words::TREE_VERSION;
const std::string_view FENSUMT_NAMES = "Names are spelt as the file system spells them.";

std::string fensumt_name(const std::string& word0) {
  std::string upper = word0;
  ascii_upper_in_place(upper);
  return upper;
}

std::string fensumt_dir(std::string_view typed) { return std::string(typed); }

std::string fensumt_prefix(const std::string& dir) {
  std::string text = dir;
  if (text.empty() || !(is_separator(HOST_SYNTAX, text.back()) || text.back() == ':')) text += HOST_SYNTAX.separator;
  ULONG disk = 0, map = 0;
  if (DosQueryCurrentDisk(disk, map) != NO_ERROR) return text;
  qualify_directory_with<HOST_SYNTAX>(
      text, [disk] { return disk; },
      [disk]() -> std::optional<std::string> {
        std::string directory;
        if (DosQueryCurrentDir(disk, directory) != NO_ERROR) return std::nullopt;
        return directory;
      });
  return text;
}

namespace {

using namespace report_words;

constexpr ULONG FILE_DIRECTORY = 0x0010;
// Hidden and system files and directories match like any other, as fensum's hidden and system files;
// read-only and archived ones as well, where the system asks for them to be named.
constexpr ULONG SCAN_ATTRIBUTE = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED;

struct Os2Tree {
  static constexpr char separator = '\\';
  static constexpr std::size_t NAME_SIZE = 256;
  std::span<std::uint8_t, READ_CHUNK> buffer;
  APIRET failed = NO_ERROR;  // what the last scan that failed failed with

  template <class Each>
  bool scan(const std::string& path, Each&& each) {
    HDIR search = HDIR_SYSTEM;
    ULONG count = 1;
    FILEFINDBUF3 found;
    APIRET result = DosFindFirst(path + "*", search, SCAN_ATTRIBUTE, found, count, FIL_STANDARD);
    if (result == ERROR_NO_MORE_FILES || result == ERROR_FILE_NOT_FOUND) return true;
    for (; result == NO_ERROR; result = DosFindNext(search, found, count)) {
      if (found.achName == "." || found.achName == "..") continue;
      each(found.achName, (found.attrFile & FILE_DIRECTORY) != 0, StampFields{});
    }
    DosFindClose(search);
    if (result == ERROR_NO_MORE_FILES) return true;
    failed = result;
    return false;
  }

  void file(const std::string& full_path, const StampFields&) {
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(full_path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
      return print_line(CANT_OPEN, full_path, 2);
    FILESTATUS3 status{};  // stays cleared when the query fails; the block shows it, and the run fails
    const bool queried = DosQueryFileInfo(file, FIL_STANDARD, status) == NO_ERROR;
    const ReadResult read = read_pass(buffer, [file](std::span<std::uint8_t> chunk, std::size_t& count) {
      ULONG actual = 0;
      const APIRET result = DosRead(file, chunk, static_cast<ULONG>(chunk.size()), actual);
      count = actual;
      return result == NO_ERROR;
    });
    DosClose(file);
    if (read.failed) return print_line(CANT_READ, full_path, 2);
    std::string text;
    print_report_block(full_path, read.byte_count,
                       StampFields{status.fdateLastWrite, status.ftimeLastWrite, status.cbFile}, read.crcs, text);
    print_item(text, queried ? 0 : 2);
  }

  void cant_read_directory(const std::string& path) { print_line(CANT_READ_DIRECTORY, path, 2); }

  // The system refuses a path too long itself: its scan fails, with its line.
  bool enter(const std::string&) { return true; }

  bool stopped() const { return output_stopped(); }
};

// Up to a few thousand names of files a scan, and a few hundred subdirectories per level.
constexpr OrderedWindows OS2_WINDOWS{4096, 256};

}  // namespace

DirWalk fensumt_walk(const std::string& prefix, std::span<std::uint8_t, READ_CHUNK> buffer) {
  Os2Tree tree{buffer};
  if (walk_ordered(tree, prefix, OS2_WINDOWS)) return DirWalk::walked;
  // A path that leads nowhere, or a drive that is not there, is no DIR at all.
  return tree.failed == ERROR_PATH_NOT_FOUND || tree.failed == ERROR_INVALID_DRIVE ? DirWalk::absent : DirWalk::unread;
}
