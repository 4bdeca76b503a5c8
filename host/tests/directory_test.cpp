/*
 * Builds small trees on the real file system and checks through them how host functions list
 * names, find directories whatever their case, refuse or lock files, and read. Most tests go
 * through open_and_read, which gives either the content or the error as one string, so a single
 * comparison covers success and failure. Each test gets a fixture, and so a tree, of its own.
 * Names that differ only in case must be able to stand side by side where the tree is made.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/directory.h"
#include "host/file.h"
#include "tests/support/temp_tree.h"

namespace {

std::string errno_text(int error) { return "errno " + std::to_string(error); }

// Reads once, so content beyond 65536 bytes would be cut off. The check is an EXPECT because an
// ASSERT cannot return from a function that gives a value.
std::string read_all(int fd) {
  std::vector<std::uint8_t> buffer(1 << 16);
  std::size_t count = 0;
  EXPECT_EQ(host::read_full(fd, buffer, count), 0);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

// The descriptor goes out of scope on return, so no lock of one call is left to disturb the next.
std::string open_and_read(const std::string& path, host::Share share = host::Share::deny_read_write) {
  host::UniqueFd fd;
  const int error = host::open_file(path, share, fd);
  return error == 0 ? read_all(fd.get()) : errno_text(error);
}

class HostTree : public ::testing::Test {
 protected:
  TempTree tree;
};

TEST_F(HostTree, ListsNamesOnceInTheCaseInsensitiveOrder) {
  for (const char* name : {"b.txt", "A.txt", "a.TXT", ".hidden"}) tree.write(name, "x");
  tree.make_directory("Sub");
  host::UniqueFd dir;
  ASSERT_EQ(host::open_directory(tree.path(), dir), 0);
  std::vector<std::string> names;
  ASSERT_EQ(host::list_names(dir.get(), names), 0);
  // "A.txt" and "a.TXT" tie without case, and the byte order decides: 'A' is 0x41, 'a' 0x61. Plain
  // byte order would put "Sub" before "a.TXT".
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "a.TXT", "b.txt", "Sub"}));
}

TEST_F(HostTree, FindsDirectoriesWithoutCaseAndPrefersTheExactSpelling) {
  tree.make_directory("data/inner");
  tree.write("data/inner/f", "lower");
  tree.make_directory("Mixed");
  tree.write("Mixed/f", "mixed");
  tree.make_directory("MIXED");
  tree.write("MIXED/f", "upper");
  struct Case {
    std::string path;
    std::string content;
  };
  const Case cases[] = {
      {tree / "DATA/INNER/f", "lower"}, {tree / "data/./inner/../inner/f", "lower"},
      {tree / "MIXED/f", "upper"},      {tree / "Mixed/f", "mixed"},
      {tree / "mixed/f", "upper"},  // "MIXED" comes first in the order
      {tree / "DATA/INNER/F", "lower"}, {tree / "nothing/f", errno_text(ENOENT)},
  };
  for (const Case& c : cases) EXPECT_EQ(open_and_read(c.path), c.content) << c.path;
}

TEST_F(HostTree, RelativeDirectoriesStartAtTheCurrentOne) {
  tree.make_directory("here");
  tree.write("here/f", "relative");
  // The current directory belongs to the whole process, so it is put back before the results are
  // compared.
  const std::string previous = std::filesystem::current_path();
  ASSERT_EQ(::chdir(tree.path().c_str()), 0);
  const std::string content = open_and_read("HERE/f");
  const std::string bare = open_and_read("here/../here/F");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(content, "relative");
  EXPECT_EQ(bare, "relative");
}

TEST_F(HostTree, RefusesWhatIsNotARegularFileWithoutBlocking) {
  // A FIFO without a writer would hold a plain blocking open for reading forever.
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);
  tree.make_directory("dir");
  ASSERT_EQ(::symlink("/dev/null", (tree / "null").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (tree / "dangling").c_str()), 0);
  for (const char* name : {"fifo", "dir", "null"}) EXPECT_EQ(open_and_read(tree / name), errno_text(EACCES)) << name;
  EXPECT_EQ(open_and_read(tree / "dangling"), errno_text(ENOENT));
  host::UniqueFd dir;
  ASSERT_EQ(host::open_directory(tree.path(), dir), 0);
  host::FileInfo info;
  EXPECT_EQ(host::entry_info(dir.get(), "dangling", info), ENOENT);
  ASSERT_EQ(host::entry_info(dir.get(), "null", info), 0);
  EXPECT_FALSE(info.regular);
}

TEST_F(HostTree, LocksFollowTheShareMode) {
  tree.write("held", "data");
  // A lock taken through another open file description stands for another process's.
  const int other = ::open((tree / "held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_read_write), errno_text(EWOULDBLOCK));
  EXPECT_EQ(open_and_read(tree / "held", host::Share::compatibility), "data");
  // Turns the shared lock held through other into an exclusive one, which now keeps out the
  // compatibility open too.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(open_and_read(tree / "held", host::Share::compatibility), errno_text(EWOULDBLOCK));
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  {
    host::UniqueFd mine;
    ASSERT_EQ(host::open_file(tree / "held", host::Share::deny_read_write, mine), 0);
    // LOCK_NB is needed: this thread holds the conflicting lock itself, so a waiting call would
    // never return.
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0) << "the open holds its lock while the file is open";
  }
  EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0) << "the close gives it up";
  ::close(other);
}

TEST_F(HostTree, ReadFullFillsTheBufferUntilTheEnd) {
  const std::string content(100000, 'q');
  tree.write("big", content);
  host::UniqueFd fd;
  ASSERT_EQ(host::open_file(tree / "big", host::Share::deny_read_write, fd), 0);
  std::vector<std::uint8_t> buffer(32767);
  std::vector<std::size_t> counts;
  // Starting count at the full size lets the first read happen; a short count ends the loop. Three
  // full buffers take 98301 bytes, which leaves 1699.
  for (std::size_t count = buffer.size(); count == buffer.size();) {
    ASSERT_EQ(host::read_full(fd.get(), buffer, count), 0);
    counts.push_back(count);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{32767, 32767, 32767, 1699}));
}

}  // namespace
