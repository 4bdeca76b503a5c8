// FENSUMT.COM's walk over the DOS services: each directory scanned with find first and find next
// for its files, hidden and system ones included, and its subdirectories (search attribute 16h);
// each file opened as fensumd opens it, in compatibility mode, its size and stamp those its scan
// found.
#include <string>

#include "driver/dos_paths.h"
#include "engine/pass.h"
#include "fensumt/system.h"
#include "int21/dos.h"
#include "text/names.h"
#include "text/report_words.h"
#include "walk/ordered_walk.h"

const std::string_view FENSUMT_VERSION = report_words::DOS_TREE_VERSION;
const std::string_view FENSUMT_NAMES =
    "Names are DOS's 8.3 names. A directory whose path would be longer than 64 characters after\n"
    "its drive's colon, which DOS does not take, is not entered: its line says so, and the run fails.";

std::string fensumt_name(const std::string& word0) {
  std::string upper = word0;
  ascii_upper_in_place(upper);
  return program_name_in<HOST_SYNTAX>(upper);
}

std::string fensumt_dir(std::string_view typed) {
  std::string dir(typed);
  ascii_upper_in_place(dir);
  return dir;
}

std::string fensumt_prefix(const std::string& dir) {
  std::string text = dir;
  if (text.empty() || !(is_separator(HOST_SYNTAX, text.back()) || text.back() == ':')) text += HOST_SYNTAX.separator;
  qualify_directory_from<HOST_SYNTAX>(text, []() -> std::optional<std::string> {
    std::string current;
    if (dos::current_directory(current) != 0) return std::nullopt;
    return current;
  });
  return text;
}

namespace {

using namespace report_words;

constexpr std::uint8_t ATTRIBUTE_DIRECTORY = 0x10;
// Hidden and system files and directories match like any other, as fensumd's hidden and system files.
constexpr std::uint8_t SCAN_ATTRIBUTE = dos::ATTRIBUTE_HIDDEN | dos::ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY;
constexpr dos::Error ERROR_INVALID_DRIVE = 15;
// The longest directory path DOS takes, from the backslash after the drive's colon.
constexpr std::size_t DOS_PATH_LIMIT = 64;

struct DosTree {
  static constexpr char separator = '\\';
  static constexpr std::size_t NAME_SIZE = 13;
  std::span<std::uint8_t, READ_CHUNK> buffer;
  dos::Error failed = 0;  // what the last scan that failed failed with

  template <class Each>
  bool scan(const std::string& path, Each&& each) {
    dos::FindRecord found;
    dos::Error result = dos::find_first(path + "*.*", SCAN_ATTRIBUTE, found);
    // A directory without entries (a root) has no first match; one that is not there, no path.
    if (result == dos::ERROR_NO_MORE_FILES || result == dos::ERROR_FILE_NOT_FOUND) return true;
    for (; result == 0; result = dos::find_next(found)) {
      const std::string_view name = dos::find_name(found);
      if (name == "." || name == "..") continue;
      each(name, (found.bytes[dos::FIND_ATTRIBUTE] & ATTRIBUTE_DIRECTORY) != 0,
           StampFields{dos::find_date(found), dos::find_time(found), found.size});
    }
    if (result == dos::ERROR_NO_MORE_FILES) return true;
    failed = result;
    return false;
  }

  void file(const std::string& full_path, const StampFields& listed) {
    dos::Stream stream;
    if (dos::stream_open(full_path, "rb", stream) != 0) return print_line(CANT_OPEN, full_path, 2);
    const ReadResult read = read_pass(buffer, [&stream](std::span<std::uint8_t> chunk, std::size_t& count) {
      count = dos::stream_read(chunk, 1, chunk.size(), stream);
      return !stream.error;
    });
    dos::stream_close(stream);
    if (read.failed) return print_line(CANT_READ, full_path, 2);
    std::string text;
    print_report_block(full_path, read.byte_count, listed, read.crcs, text);
    print_item(text);
  }

  void cant_read_directory(const std::string& path) { print_line(CANT_READ_DIRECTORY, path, 2); }

  // Past DOS's limit the directory's line stands for everything below it.
  bool enter(const std::string& path) {
    const std::size_t colon = path.find(':');
    const std::size_t from = colon == std::string::npos ? 0 : colon + 1;
    if (path.size() - from - 1 <= DOS_PATH_LIMIT) return true;
    print_line(TOO_LONG_FOR_DOS, path, 2);
    return false;
  }

  bool stopped() const { return output_stopped(); }
};

// A few names of files at a time, and one subdirectory per level: a directory is scanned once for
// each window of its files and once for each of its subdirectories.
constexpr OrderedWindows DOS_WINDOWS{16, 1};

}  // namespace

DirWalk fensumt_walk(const std::string& prefix, std::span<std::uint8_t, READ_CHUNK> buffer) {
  DosTree tree{buffer};
  if (walk_ordered(tree, prefix, DOS_WINDOWS)) return DirWalk::walked;
  // A path that leads nowhere, or a drive that is not there, is no DIR at all.
  return tree.failed == dos::ERROR_PATH_NOT_FOUND || tree.failed == ERROR_INVALID_DRIVE ? DirWalk::absent
                                                                                        : DirWalk::unread;
}
