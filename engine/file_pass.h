// The one file pass of every program: open a match, query its status, read it, close it, and leave
// its report block or its failure line to be printed. Each program gives it a file interface over
// its own services.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/report_block.h"
#include "engine/pass.h"
#include "engine/pass_result.h"
#include "engine/read_ahead.h"
#include "text/report_words.h"

// What file_pass needs of one match (a record of the program's, made for each match):
//   Error                       its services' error; Error{} is none
//   NO_HANDLE_LEFT, SHARING_VIOLATION
//                               the open errors that another pass of the run can cause (no handle
//                               left, a lock that another pass's file may hold)
//   READ_FAULT                  the error a failed read is reported with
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
  F::NO_HANDLE_LEFT;
  F::SHARING_VIOLATION;
  F::READ_FAULT;
};

// Whether an open failed as another pass of the run can make it fail.
template <FileInterface F>
bool another_pass_can_cause(typename F::Error error) {
  return error == F::NO_HANDLE_LEFT || error == F::SHARING_VIOLATION;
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
  if (read.failed) return failure_line(file.failure(report_words::CANT_READ, F::READ_FAULT, full_path));
  PassResult result{{}, queried ? 0 : 2};
  const BlockFields block{read.byte_count, stamp, read.crcs};
  if constexpr (requires { file.report(result, full_path, block); })
    file.report(result, full_path, block);
  else
    print_report_block(full_path, block.byte_count, block.status, block.crcs, result.text);
  return result;
}
