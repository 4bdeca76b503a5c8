// The one file pass of every program: open a match, query its status, read it, close it, and leave
// its report block or its failure line to be printed. Each program gives it a file interface over
// its own services.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "driver/report_block.h"
#include "engine/pass.h"
#include "engine/pass_result.h"
#include "engine/read_ahead.h"
#include "host/file.h"
#include "text/report_words.h"

// The errors of a file interface's services that file_pass tells apart.
template <class Error>
struct FileErrors {
  // The open errors that another pass of the run can cause: no handle left, and a lock that
  // another pass's file may hold.
  Error no_handle_left;
  Error sharing_violation;
  Error read_fault;  // what a failed read is reported with
};

// What file_pass needs of one match (a record of the program's, made for each match):
//   Error                       its services' error; Error{} is none
//   ERRORS                      those of them that file_pass tells apart (FileErrors)
//   Error open()
//   host::File& host_file()     the open file, as the host knows it (where the program reads ahead)
//   bool status(StampFields&, bool written)
//                               its size and stamp, false where they cannot be had (they stay
//                               cleared); written: the file is the program's own output, written
//                               out just now, so what was found before its open is out of date
//   bool read(std::span<std::uint8_t> buffer, std::size_t& count)
//                               the next bytes, false for a failed read
//   void close()
//   std::string failure(std::string_view words, Error error, const std::string& full_path)
//                               the line that says the file cannot be opened or read
// and may have:
//   bool leaves_to_read_alone(const Reader&)
//                               before its open: whether a worker leaves the file to be read alone
//                               (leaves_to_read_alone in read_ahead.h)
//   void report(PassResult&, const std::string& full_path, const BlockFields&)
//                               its report block (by default print_report_block)
template <class F>
concept FileInterface = requires(F file, std::span<std::uint8_t> buffer, std::size_t& count, StampFields& stamp,
                                 const typename F::Error error, const std::string& path) {
  { file.open() } -> std::same_as<typename F::Error>;
#if defined(FENSUM_READS_AHEAD)
  { file.host_file() } -> std::same_as<host::File&>;
#endif
  { file.status(stamp, true) } -> std::same_as<bool>;
  { file.read(buffer, count) } -> std::same_as<bool>;
  file.close();
  { file.failure(std::string_view{}, error, path) } -> std::same_as<std::string>;
  { F::ERRORS } -> std::convertible_to<FileErrors<typename F::Error>>;
};

#if defined(FENSUM_READS_AHEAD)
// What a pass does with the file it has just opened when that is the program's own standard output,
// which must hold everything printed before the pass's block, and nothing after, while it is read:
// so its block is the same one file at a time as on many workers, and in every run.
enum class OwnOutput {
  no,           // another file: read it
  written,      // the output so far has been written out (the pass runs on the main thread): read it
  at_its_turn,  // on a worker: close it and return run_again(Again::own_output), to run again on the main thread
};
inline OwnOutput own_output(const Reader& reader, host::File& file) {
  if (!host::is_standard_output(file)) return OwnOutput::no;
  if (reader.ahead != nullptr) return OwnOutput::at_its_turn;
  std::fflush(stdout);        // every block before this one has been printed
  host::forget_opened(file);  // the file has grown by them since its open
  return OwnOutput::written;
}

#endif

// Whether an open failed as another pass of the run can make it fail.
template <FileInterface F>
bool another_pass_can_cause(typename F::Error error) {
  return error == F::ERRORS.no_handle_left || error == F::ERRORS.sharing_violation;
}

// Opens, queries, reads and closes file, the match at full_path. An open that failed as another
// pass can make it fail is tried twice in every mode, so that a failure that passes meanwhile ends
// alike whether the run reads one file at a time or ahead: on the main thread the second try
// follows at once; on a worker the pass runs again alone on the main thread at its turn, no other
// pass holding a file (Again::open_failed), and that run is the second try.
template <FileInterface F>
PassResult file_pass(Reader& reader, F& file, const std::string& full_path) {
  using Error = typename F::Error;
#if defined(FENSUM_READS_AHEAD)
  if constexpr (requires { file.leaves_to_read_alone(reader); })
    if (file.leaves_to_read_alone(reader)) return run_again(Again::large);
#endif
  Error error = file.open();
  if (error != Error{} && another_pass_can_cause<F>(error)) {
    if (reader.ahead != nullptr) return run_again(Again::open_failed);
    if (reader.again != Again::open_failed) error = file.open();
  }
  if (error != Error{}) return failure_line(file.failure(report_words::CANT_OPEN, error, full_path));
  bool written = false;
#if defined(FENSUM_READS_AHEAD)
  switch (own_output(reader, file.host_file())) {
    case OwnOutput::no: break;
    case OwnOutput::written: written = true; break;
    case OwnOutput::at_its_turn: file.close(); return run_again(Again::own_output);
  }
#endif
  StampFields stamp;
  const bool queried = file.status(stamp, written);
  const auto read_chunk = [&file](std::span<std::uint8_t> buffer, std::size_t& count) {
    return file.read(buffer, count);
  };
#if defined(FENSUM_READS_AHEAD)
  const ReadResult read = read_file(reader, file.host_file(), read_chunk);
#else
  const ReadResult read = read_pass(reader.buffer, read_chunk);
#endif
  file.close();
  if (read.failed) return failure_line(file.failure(report_words::CANT_READ, F::ERRORS.read_fault, full_path));
  PassResult result{{}, queried ? 0 : 2};
  const BlockFields block{read.byte_count, stamp, read.crcs};
  if constexpr (requires { file.report(result, full_path, block); })
    file.report(result, full_path, block);
  else
    print_report_block(full_path, block.byte_count, block.status, block.crcs, result.text);
  return result;
}
