// A large file read in pieces by several threads gives what reading it front to back gives,
// whatever its size against the pieces and whatever size its search found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/pieces.h"
#include "host/file.h"

namespace {

ReadResult front_to_back(host::File& file, std::span<std::uint8_t, READ_CHUNK> buffer) {
  return read_pass(buffer, [&file](std::span<std::uint8_t> part, std::size_t& count) {
    return host::read_full(file, part, count) == host::Error::none;
  });
}

// The calling thread and up to five more, made for each task.
PieceReaders six_threads() {
  return PieceReaders{5, [](const std::function<void()>& task, std::size_t most) {
                        std::vector<std::thread> threads;
                        for (std::size_t i = 0; i < std::min<std::size_t>(most, 5); ++i) threads.emplace_back(task);
                        task();
                        for (std::thread& thread : threads) thread.join();
                      }};
}

TEST(ReadPieces, TheSameAsFrontToBack) {
  const PieceReaders readers = six_threads();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("read_pieces_test_" + std::to_string(std::random_device()()));
  std::vector<std::uint8_t> own(READ_CHUNK);
  const std::span<std::uint8_t, READ_CHUNK> buffer(own.data(), READ_CHUNK);
  struct Case {
    std::size_t size;
    std::uint64_t found;  // the size the search found
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {PIECE - 1, PIECE - 1},
      {PIECE, PIECE},
      {PIECE + 1, PIECE + 1},
      {5 * PIECE, 5 * PIECE},
      {(PIECE_WINDOW + 3) * PIECE + PIECE / 2, (PIECE_WINDOW + 3) * PIECE + PIECE / 2},  // the window wraps
      {3 * PIECE + 7, 0},          // grown since the search: read on past the pieces planned
      {3 * PIECE + 7, 2 * PIECE},  // grown by a piece and more
      {2 * PIECE + 5, 9 * PIECE},  // shrunk since the search
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    std::string data(c.size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    host::File pieces, whole;
    ASSERT_EQ(host::open_file(path.string(), host::Share::compatibility, pieces), host::Error::none);
    ASSERT_EQ(host::open_file(path.string(), host::Share::compatibility, whole), host::Error::none);
    const ReadResult read = read_pieces(readers, pieces, c.found, buffer);
    const ReadResult expected = front_to_back(whole, buffer);
    EXPECT_FALSE(read.failed) << c.size;
    EXPECT_EQ(read.byte_count, c.size) << c.size << " found " << c.found;
    EXPECT_EQ(read.crcs.crc16, expected.crcs.crc16) << c.size << " found " << c.found;
    EXPECT_EQ(read.crcs.crc32, expected.crcs.crc32) << c.size << " found " << c.found;
  }
  std::filesystem::remove(path);
}

}  // namespace
