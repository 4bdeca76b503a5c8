// fensumd's passes: the search that fills the find record, and for each match the stream opened in
// compatibility mode and read; size and stamp come from the find record, not from the open file.
#include <cstdlib>
#include <string>
#include <utility>

#include "driver/dos_paths.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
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

static_assert(dos::ERROR_TOO_MANY_OPEN_FILES == OPEN_NO_HANDLE_LEFT &&
              dos::ERROR_SHARING_VIOLATION == OPEN_SHARING_VIOLATION);

// A failure line, led by its DOS code.
std::string failure_text(dos::Error code, std::string_view words, const std::string& full_path) {
  std::string line(1, '\n');
  line.append(std::to_string(code)).append(" ").append(words).append(shown(full_path)).append("\n\n");
  return line;
}

PassResult file_pass(Reader& reader, const std::string& full_path, dos::FindRecord& found) {
#if defined(FENSUM_READS_AHEAD)
  // Stamp and size before the open, where the search left them to the pass (a large file is then
  // read alone): as one file at a time takes them, right after the search handed the match out.
  dos::find_status(found);
  if (leaves_to_read_alone(reader, found.size)) return read_alone();
#endif
  dos::Stream stream;
  bool retry_alone = false;
  if (const dos::Error error = open_match(
          reader, [&] { return dos::stream_open(full_path, "rb", stream); }, retry_alone))
    return open_failure(failure_text(error, CANT_OPEN, full_path), retry_alone);
  StampFields stamp{dos::find_date(found), dos::find_time(found), found.size};
  bool status_failed = found.status_failed;  // a failed query shows the cleared stamp and fails the run
#if defined(FENSUM_READS_AHEAD)
  switch (own_output(reader, stream.file.get())) {
    case OwnOutput::no: break;
    case OwnOutput::written:
      // The search found the file before the blocks before this one were written to it: its
      // stamp and size are taken now, as it is read.
      status_failed = dos::stream_stamp(stream, stamp.date, stamp.time, stamp.size) != 0;
      if (status_failed) stamp = StampFields{};
      break;
    case OwnOutput::at_its_turn: dos::stream_close(stream); return at_its_turn();
  }
#endif
  const ReadResult read =
      read_file(reader, stream.file.get(), [&stream](std::span<std::uint8_t> buffer, std::size_t& count) {
        count = dos::stream_read(buffer, 1, buffer.size(), stream);
        return !stream.error;
      });
  dos::stream_close(stream);
  if (read.failed) return failure_line(failure_text(dos::ERROR_READ_FAULT, CANT_READ, full_path));
  PassResult result{{}, status_failed ? 2 : 0};
  print_report_block(full_path, read.byte_count, stamp, read.crcs, result.text);
  return result;
}

}  // namespace

void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index) {
  dos::FindRecord found;
  walk_specification(
      run, specification, index, [&] { return dos::find_first(typed, SEARCH_ATTRIBUTE, found) == 0; },
      [&found] { return dos::find_next(found) == 0; }, [&found] { return std::string(dos::find_name(found)); },
      [&found] { return std::uint64_t{found.size}; },
      [&found] {
        return [found](Reader& reader, const std::string& full_path) mutable {
          return file_pass(reader, full_path, found);
        };
      });
}
