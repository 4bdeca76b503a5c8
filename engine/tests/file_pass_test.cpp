// The one file pass over a file interface of the test's: the retry rule of an open that another
// pass can make fail, in every mode, and what the pass leaves to be printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_pass.h"

namespace {

// A file whose opens give the errors listed, one per open (none once the list is used up), and
// whose bytes are "abc".
struct FakeFile {
  using Error = int;
  static constexpr FileErrors<Error> ERRORS{4, 32, 30};

  std::vector<Error> opens;
  bool read_fails = false;
  host::File file{};
  std::size_t opened = 0;
  bool closed = false;

  Error open() { return opened < opens.size() ? opens[opened++] : (++opened, 0); }
  host::File& host_file() { return file; }
  bool status(StampFields& stamp, bool /*written*/) {
    stamp = StampFields{1, 2, 3};
    return true;
  }
  bool read(std::span<std::uint8_t> buffer, std::size_t& count) {
    count = 0;
    if (read_fails) return false;
    for (const char c : std::string("abc")) buffer[count++] = static_cast<std::uint8_t>(c);
    return true;
  }
  void close() { closed = true; }
  static std::string failure(std::string_view words, Error error, const std::string& path) {
    return std::to_string(error) + " " + std::string(words) + path;
  }
};

TEST(FilePass, AnOpenThatAnotherPassCanFailIsTriedTwiceInEveryMode) {
  struct Case {
    const char* what;
    bool on_worker;
    Again again;  // why this run is a second one
    std::vector<int> opens;
    std::size_t opened;  // opens made
    Again result_again;
    std::string text;  // the line, where the pass fails
  };
  const std::string cant_open = std::string(report_words::CANT_OPEN) + "F";
  const Case cases[] = {
      {"main thread, no handle left once", false, Again::no, {4}, 2, Again::no, ""},
      {"main thread, a lock twice", false, Again::no, {32, 32}, 2, Again::no, "32 " + cant_open},
      {"main thread, not found: no second try", false, Again::no, {2}, 1, Again::no, "2 " + cant_open},
      {"worker: no try there, the pass runs again", true, Again::no, {4}, 1, Again::open_failed, ""},
      {"worker, not found", true, Again::no, {2}, 1, Again::no, "2 " + cant_open},
      {"the second run after a worker's try: once", false, Again::open_failed, {32}, 1, Again::no, "32 " + cant_open},
      {"a second run for another reason tries twice", false, Again::large, {32}, 2, Again::no, ""},
  };
  char stand_in = 0;  // a pool the pass only tells from none
  ReadAhead* const some_pool = reinterpret_cast<ReadAhead*>(&stand_in);
  std::vector<std::uint8_t> buffer(READ_CHUNK);
  for (const Case& c : cases) {
    FakeFile file{c.opens};
    Reader reader{std::span<std::uint8_t, READ_CHUNK>(buffer.data(), READ_CHUNK), c.on_worker ? some_pool : nullptr,
                  c.again};
    const PassResult result = file_pass(reader, file, "F");
    EXPECT_EQ(file.opened, c.opened) << c.what;
    EXPECT_EQ(result.again, c.result_again) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(result.text, c.text) << c.what;
    } else if (c.result_again == Again::no) {
      EXPECT_TRUE(file.closed) << c.what;
      EXPECT_NE(result.text.find("3" + std::string(report_words::BYTES_PROCESSED)), std::string::npos)
          << c.what << ": " << result.text;
    }
  }
}

TEST(FilePass, AFailedReadClosesAndPrintsItsLine) {
  std::vector<std::uint8_t> buffer(READ_CHUNK);
  FakeFile file{{}, true};
  Reader reader{std::span<std::uint8_t, READ_CHUNK>(buffer.data(), READ_CHUNK)};
  const PassResult result = file_pass(reader, file, "F");
  EXPECT_TRUE(file.closed);
  EXPECT_EQ(result.text, "30 " + std::string(report_words::CANT_READ) + "F");
  EXPECT_EQ(result.status, 2);
}

}  // namespace
