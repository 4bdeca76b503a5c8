// fensumd's passes: the search that fills the find record, and for each match the stream opened in
// compatibility mode and read; size and stamp come from the find record, not from the open file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "dos/paths.h"
#include "dosapi/dos.h"
#include "driver/output.h"
#include "driver/report_block.h"
#include "driver/run_sequence.h"
#include "text/shown.h"

const char* const VERSION_TEXT = "Version 1.0,rvk   1/25/91";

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

// Hidden and system files match like any other.
constexpr std::uint8_t SEARCH_ATTRIBUTE = dos::ATTRIBUTE_HIDDEN | dos::ATTRIBUTE_SYSTEM;

// A failure line, led by its DOS code.
PassResult failure(dos::Error code, const char* text, const std::string& full_path) {
  std::string line(1, '\n');
  line.append(std::to_string(code)).append(" ").append(text).append(shown(full_path)).append("\n\n");
  return failure_line(std::move(line));
}

PassResult file_pass(Reader& reader, const std::string& full_path, const dos::FindRecord& found) {
  dos::Stream stream;
  if (const dos::Error error = dos::stream_open(full_path, "rb", stream, &found)) {
    PassResult result = failure(error, "Can't open the file... ", full_path);
    // No descriptor left, or a lock: another worker's file may have been the cause.
    result.retry_alone =
        (error == dos::ERROR_TOO_MANY_OPEN_FILES || error == dos::ERROR_SHARING_VIOLATION) && reader.ahead != nullptr;
    return result;
  }
  const ReadResult read = read_file(reader, found.size, [&stream](std::span<std::uint8_t> buffer, std::size_t& count) {
    count = dos::stream_read(buffer, 1, buffer.size(), stream);
    return !stream.error;
  });
  dos::stream_close(stream);
  if (read.failed) return failure(dos::ERROR_READ_FAULT, "Can't read the file... ", full_path);
  return PassResult{{},
                    full_path,
                    read.byte_count,
                    StampFields{dos::find_date(found), dos::find_time(found), found.size},
                    read.crcs,
                    found.status_failed ? 2 : 0};  // a failed query shows the cleared stamp and fails the run
}

}  // namespace

void specification_pass(Run& run, const std::string& specification, const std::string& typed, std::size_t index) {
  const std::string pattern = typed;
  dos::FindRecord found;
  if (dos::find_first(pattern, SEARCH_ATTRIBUTE, found) != 0) {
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
    run_file_pass(run, [full_path = prefix + std::string(dos::find_name(found)), found](Reader& reader) {
      return file_pass(reader, full_path, found);
    });
  } while (!output_failed() && dos::find_next(found) == 0);
  end_file_passes(run);
}
