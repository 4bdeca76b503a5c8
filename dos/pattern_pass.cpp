// fensumd's passes: the search that fills the find record, and for each match the stream opened in
// compatibility mode and read; size and stamp come from the find record, not from the open file.
#include <cstdlib>
#include <string>
#include <utility>

#include "driver/dos_paths.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
#include "engine/file_pass.h"
#include "int21/dos.h"
#include "text/report_words.h"
#include "text/shown.h"

const char* const VERSION_TEXT = report_words::FENSUMD_VERSION.data();

std::string program_name(const std::string& word0) { return program_name_in<HOST_SYNTAX>(word0); }

void end_program(int status) { std::exit(status); }

void qualify_directory(std::string& text) {
  qualify_directory_from<HOST_SYNTAX>(text, []() -> std::optional<std::string> {
    std::string current;
    if (dos::current_directory(current) != 0) return std::nullopt;
    return current;
  });
}

namespace {

using namespace report_words;

// Hidden and system files match like any other.
constexpr std::uint8_t SEARCH_ATTRIBUTE = dos::ATTRIBUTE_HIDDEN | dos::ATTRIBUTE_SYSTEM;

// A match, as a stream opened in compatibility mode; its size and stamp are the find record's.
struct DosFile {
  using Error = dos::Error;
  static constexpr FileErrors<Error> ERRORS{dos::ERROR_TOO_MANY_OPEN_FILES, dos::ERROR_SHARING_VIOLATION,
                                            dos::ERROR_READ_FAULT};

  const std::string& full_path;
  dos::FindRecord& found;
  dos::Stream stream{};

#if defined(FENSUM_READS_AHEAD)
  // Stamp and size before the open, where the search left them to the pass (a large file is then
  // read alone): as one file at a time takes them, right after the search handed the match out.
  bool leaves_to_read_alone(const Reader& reader) {
    dos::find_status(found);
    return ::leaves_to_read_alone(reader, found.size);
  }
#endif
  Error open() { return dos::stream_open(full_path, "rb", stream); }
#if defined(FENSUM_READS_AHEAD)
  host::File& host_file() { return stream.file; }
#endif
  // A failed query shows the cleared stamp and fails the run. The program's own output, written
  // out just now, was found by the search before the blocks before this one were written to it:
  // its stamp and size are taken now, as it is read.
  bool status(StampFields& stamp, bool written) {
    if (!written) {
      stamp = StampFields{dos::find_date(found), dos::find_time(found), found.size};
      return !found.status_failed;
    }
    if (dos::stream_stamp(stream, stamp.date, stamp.time, stamp.size) == 0) return true;
    stamp = StampFields{};
    return false;
  }
  bool read(std::span<std::uint8_t> buffer, std::size_t& count) {
    count = dos::stream_read(buffer, 1, buffer.size(), stream);
    return !stream.error;
  }
  void close() { dos::stream_close(stream); }
  // A failure line, led by its DOS code.
  static std::string failure(std::string_view words, Error code, const std::string& path) {
    std::string line(1, '\n');
    line.append(std::to_string(code)).append(" ").append(words).append(shown(path)).append("\n\n");
    return line;
  }
};

}  // namespace

void pattern_pass(Run& run, const std::string& pattern, const std::string& typed, std::size_t index) {
  dos::FindRecord found;
  walk_pattern(
      run, pattern, index, [&] { return dos::find_first(typed, SEARCH_ATTRIBUTE, found) == 0; },
      [&found] { return dos::find_next(found) == 0; }, [&found] { return std::string(dos::find_name(found)); },
      [&found] { return std::uint64_t{found.size}; },
      [&found] {
        return [found](Reader& reader, const std::string& full_path) mutable {
          DosFile file{full_path, found};
          return file_pass(reader, file, full_path);
        };
      });
}
