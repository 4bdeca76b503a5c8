// fensumd's passes: the search that fills the find record, and for each match the stream opened in
// compatibility mode and read; size and stamp come from the find record, not from the open file.
#include <cstdlib>
#include <string>
#include <utility>

#include "dos/paths.h"
#include "dosapi/dos.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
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

static_assert(dos::ERROR_TOO_MANY_OPEN_FILES == OPEN_NO_HANDLE_LEFT &&
              dos::ERROR_SHARING_VIOLATION == OPEN_SHARING_VIOLATION);

// A failure line, led by its DOS code.
std::string failure_text(dos::Error code, std::string_view words, const std::string& full_path) {
  std::string line(1, '\n');
  line.append(std::to_string(code)).append(" ").append(words).append(shown(full_path)).append("\n\n");
  return line;
}

PassResult file_pass(Reader& reader, const std::string& full_path, const dos::FindRecord& found) {
  dos::Stream stream;
  if (const dos::Error error = dos::stream_open(full_path, "rb", stream))
    return open_failure(reader, error, failure_text(error, CANT_OPEN, full_path));
  const ReadResult read = read_file(reader, found.size, [&stream](std::span<std::uint8_t> buffer, std::size_t& count) {
    count = dos::stream_read(buffer, 1, buffer.size(), stream);
    return !stream.error;
  });
  dos::stream_close(stream);
  if (read.failed) return failure_line(failure_text(dos::ERROR_READ_FAULT, CANT_READ, full_path));
  PassResult result{{}, found.status_failed ? 2 : 0};  // a failed query shows the cleared stamp and fails the run
  print_report_block(full_path, read.byte_count, StampFields{dos::find_date(found), dos::find_time(found), found.size},
                     read.crcs, result.text);
  return result;
}

}  // namespace

void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index) {
  dos::FindRecord found;
  walk_specification(
      run, specification, index, [&] { return dos::find_first(typed, SEARCH_ATTRIBUTE, found) == 0; },
      [&found] { return dos::find_next(found) == 0; },
      [&found](const std::string& prefix) {
        return [full_path = prefix + std::string(dos::find_name(found)), found](Reader& reader) {
          return file_pass(reader, full_path, found);
        };
      });
}
