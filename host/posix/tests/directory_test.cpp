#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/capacity.h"
#include "host/directory.h"
#include "host/file.h"
#include "tests/support/record_lock.h"
#include "tests/support/temp_tree.h"
#include "text/names.h"

namespace {

std::string error_text(host::Error error) { return "error " + std::to_string(static_cast<int>(error)); }

std::string read_all(host::File& file) {
  std::vector<std::uint8_t> buffer(1 << 16);
  std::size_t count = 0;
  EXPECT_EQ(host::read_full(file, buffer, count), host::Error::none);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

std::string open_and_read(const std::string& path, host::Share share = host::Share::deny_read_write) {
  host::File file;
  const host::Error error = host::open_file(path, share, file);
  return error == host::Error::none ? read_all(file) : error_text(error);
}

class HostTree : public ::testing::Test {
 protected:
  TempTree tree;
};

// "A.txt" and "a.TXT" are equal without case, so their own bytes decide: 'A' (0x41) comes before
// 'a' (0x61). The directory is sorted in among the files.
TEST_F(HostTree, ListsNamesOnceInTheCaseInsensitiveOrder) {
  for (const char* name : {"b.txt", "A.txt", "a.TXT", ".hidden"}) tree.write(name, "x");
  tree.make_directory("Sub");
  host::Directory dir;
  ASSERT_EQ(host::open_directory(tree.path(), dir, host::names_ignoring_case), host::Error::none);
  std::vector<std::string> names;
  ASSERT_EQ(host::list_names(dir, names), host::Error::none);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "a.TXT", "b.txt", "Sub"}));
}

// "photo_2024_07_25" is exactly 16 bytes, so it agrees in all of them with the longer names that
// begin with it in either case, while "photo_2024_07_2" stops one byte earlier.
TEST_F(HostTree, ListsInNameOrderWhereNamesAgreeInTheirFirstSixteenBytes) {
  // The listing sorts on the first 16 bytes upper-cased, and on whole names where those agree: the
  // order must be name_before's all the same.
  const std::vector<std::string> written = {"photo_2024_07_25_b.jpg",
                                            "PHOTO_2024_07_25_a.jpg",
                                            "photo_2024_07_25_A.jpg",
                                            "photo_2024_07_25",
                                            "photo_2024_07_2",
                                            "Photo_2024_07_25",
                                            "photo_2024_07_25\x01",
                                            "a",
                                            "A",
                                            "a_",
                                            "\xc3\xa9t\xc3\xa9",
                                            "0123456789abcdef0",
                                            "0123456789ABCDEF",
                                            "0123456789abcdeF0"};
  for (const std::string& name : written) tree.write(name, "x");
  host::Directory dir;
  ASSERT_EQ(host::open_directory(tree.path(), dir, host::names_ignoring_case), host::Error::none);
  std::vector<std::string> names;
  ASSERT_EQ(host::list_names(dir, names), host::Error::none);
  std::vector<std::string> expected = written;
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) { return name_before(a, b); });
  EXPECT_EQ(names, expected);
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
  // The last directory part and the file name are looked up alike: "DATA/INNER/F" needs both.
  // "MIXED" precedes "Mixed" because 'I' (0x49) is below 'i' (0x69).
  const Case cases[] = {
      {tree / "DATA/INNER/f", "lower"}, {tree / "data/./inner/../inner/f", "lower"},
      {tree / "MIXED/f", "upper"},      {tree / "Mixed/f", "mixed"},
      {tree / "mixed/f", "upper"},  // "MIXED" comes first in the order
      {tree / "DATA/INNER/F", "lower"}, {tree / "nothing/f", error_text(host::Error::not_found)},
  };
  for (const Case& c : cases) EXPECT_EQ(open_and_read(c.path), c.content) << c.path;
}

TEST_F(HostTree, RelativeDirectoriesStartAtTheCurrentOne) {
  tree.make_directory("here");
  tree.write("here/f", "relative");
  const std::string previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so both reads are made first and compared
  // after it has been restored.
  ASSERT_EQ(::chdir(tree.path().c_str()), 0);
  const std::string content = open_and_read("HERE/f");
  // Here the directory is spelt exactly and the file name is not: opening "F" fails as not found,
  // and the lookup then supplies "f".
  const std::string bare = open_and_read("here/../here/F");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(content, "relative");
  EXPECT_EQ(bare, "relative");
}

TEST_F(HostTree, RefusesWhatIsNotARegularFileWithoutBlocking) {
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);
  tree.make_directory("dir");
  ASSERT_EQ(::symlink("/dev/null", (tree / "null").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (tree / "dangling").c_str()), 0);
  // The open itself succeeds for these, at once even for a fifo with no writer, since it is
  // non-blocking; the status query then shows that they are not regular files.
  for (const char* name : {"fifo", "dir", "null"})
    EXPECT_EQ(open_and_read(tree / name), error_text(host::Error::access_denied)) << name;
  EXPECT_EQ(open_and_read(tree / "dangling"), error_text(host::Error::not_found));
  host::Listing listing;
  ASSERT_EQ(host::list_matches(tree.path() + "/", "*", false, host::names_ignoring_case, listing), host::Error::none);
  // In name order the entries are dangling, dir, fifo, null, which the indices 0 and 3 below rely
  // on. A link is listed even when its target is missing.
  ASSERT_EQ(listing.entries.size(), 4u);
  host::Status status;
  EXPECT_EQ(host::entry_status(listing, listing.entries[0], status), host::Error::not_found);  // dangling
  ASSERT_EQ(host::entry_status(listing, listing.entries[3], status), host::Error::none);       // null
  EXPECT_FALSE(status.regular);
}

TEST_F(HostTree, LocksFollowTheShareMode) {
  tree.write("held", "data");
  // A lock taken through another open file description stands for another process's.
  const int other = ::open((tree / "held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_read_write), error_text(host::Error::sharing_violation));
  EXPECT_EQ(open_and_read(tree / "held", host::Share::compatibility), "data");
  EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_write), "data") << "another reader reads beside it";
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(open_and_read(tree / "held", host::Share::compatibility), error_text(host::Error::sharing_violation));
  EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_write), error_text(host::Error::sharing_violation));
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  {
    host::File mine;
    ASSERT_EQ(host::open_file(tree / "held", host::Share::deny_read_write, mine), host::Error::none);
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0) << "the open holds its lock while the file is open";
  }
  EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0) << "the close gives it up";
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  {
    // Two checks of one tree at once: each reads while the other has the file open, and a writer's
    // exclusive lock (or a checker's, which denies reading) waits.
    host::File mine;
    ASSERT_EQ(host::open_file(tree / "held", host::Share::deny_write, mine), host::Error::none);
    EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_write), "data");
    EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_read_write), error_text(host::Error::sharing_violation));
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the open holds its shared lock while the file is open";
  }
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the close gives it up";
  ::close(other);
}

TEST_F(HostTree, RecordLocksOfOthersCountAsLocks) {
  tree.write("held", "data");
  const int other = ::open((tree / "held").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // Record locks on one byte in the middle, through another open file description (an OFD lock)
  // and as a traditional lock, which OFD locks of this process conflict with as well.
  const auto set = [other](int command, short type) { return record_lock(other, command, type, 2, 1); };
  const struct {
    int command;
    short type;
    std::string deny_all, compatibility, deny_write;
  } cases[] = {
      {F_OFD_SETLK, F_RDLCK, error_text(host::Error::sharing_violation), "data", "data"},
      {F_OFD_SETLK, F_WRLCK, error_text(host::Error::sharing_violation), error_text(host::Error::sharing_violation),
       error_text(host::Error::sharing_violation)},
      {F_SETLK, F_RDLCK, error_text(host::Error::sharing_violation), "data", "data"},
      {F_SETLK, F_WRLCK, error_text(host::Error::sharing_violation), error_text(host::Error::sharing_violation),
       error_text(host::Error::sharing_violation)},
  };
  // Each open is made with the lock set afresh: closing any descriptor of the file gives up a
  // traditional lock of this process.
  for (const auto& c : cases) {
    ASSERT_EQ(set(c.command, c.type), 0);
    EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_read_write), c.deny_all) << c.command << " " << c.type;
    ASSERT_EQ(set(c.command, c.type), 0);
    EXPECT_EQ(open_and_read(tree / "held", host::Share::compatibility), c.compatibility) << c.command << " " << c.type;
    ASSERT_EQ(set(c.command, c.type), 0);
    EXPECT_EQ(open_and_read(tree / "held", host::Share::deny_write), c.deny_write) << c.command << " " << c.type;
    ASSERT_EQ(set(c.command, F_UNLCK), 0);
  }
  for (const host::Share share : {host::Share::deny_read_write, host::Share::deny_write}) {
    host::File mine;
    ASSERT_EQ(host::open_file(tree / "held", share, mine), host::Error::none);
    EXPECT_NE(set(F_OFD_SETLK, F_WRLCK), 0) << "a writer's record lock waits while the file is read";
  }
  EXPECT_EQ(set(F_OFD_SETLK, F_WRLCK), 0);
  ::close(other);
}

TEST_F(HostTree, ReadFullFillsTheBufferUntilTheEnd) {
  const std::string content(100000, 'q');
  tree.write("big", content);
  host::File file;
  ASSERT_EQ(host::open_file(tree / "big", host::Share::deny_read_write, file), host::Error::none);
  std::vector<std::uint8_t> buffer(32767);
  std::vector<std::size_t> counts;
  for (std::size_t count = buffer.size(); count == buffer.size();) {
    ASSERT_EQ(host::read_full(file, buffer, count), host::Error::none);
    counts.push_back(count);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{32767, 32767, 32767, 1699}));
}

// An open file carries the status its open found and its own read position: a status query answers
// with what the open found until the file is said to have changed, asking whether it is standard
// output changes nothing, and two opens of one file read apart.
TEST_F(HostTree, AnOpenFileCarriesItsStatusAndPosition) {
  tree.write("grows", std::string(10, 'a'));
  host::File file, other;
  ASSERT_EQ(host::open_file(tree / "grows", host::Share::compatibility, file), host::Error::none);
  ASSERT_EQ(host::open_file(tree / "grows", host::Share::compatibility, other), host::Error::none);
  EXPECT_EQ(host::opened_size(file), 10u);
  tree.write("grows", std::string(25, 'b'));  // rewritten in place: the open sees the new bytes
  EXPECT_FALSE(host::is_standard_output(file));
  EXPECT_EQ(host::opened_size(file), 10u);
  host::Status status;
  ASSERT_EQ(host::file_status(file, status), host::Error::none);
  EXPECT_EQ(status.size, 10u);
  std::vector<std::uint8_t> buffer(4);
  std::size_t count = 0;
  ASSERT_EQ(host::read_full(file, buffer, count), host::Error::none);
  EXPECT_EQ(file.opened().position, 4u);
  EXPECT_EQ(other.opened().position, 0u);
  host::forget_opened(file);
  ASSERT_EQ(host::file_status(file, status), host::Error::none);
  EXPECT_EQ(status.size, 25u);
  EXPECT_EQ(host::opened_size(file), 25u);
}

TEST_F(HostTree, AThreadWithATableOfItsOwnReachesTheDirectoriesListedLater) {
  // A worker unshares the descriptor table as it starts; the searches after that open their
  // directories in the process's table, where a directory closed and another opened may take the
  // same number. Each must still be reached as the one its listing holds.
  for (const char* dir : {"one", "two"}) {
    tree.make_directory(dir);
    tree.write(std::string(dir) + "/x", dir);
  }
  const auto listing_of = [&](const char* dir) {
    host::Listing listing;
    EXPECT_EQ(host::list_matches(tree / dir, "x", false, host::names_ignoring_case, listing), host::Error::none);
    return listing;
  };
  host::Listing listing = listing_of("one");
  std::mutex lock;
  std::condition_variable changed;
  int step = 0;  // 1: the thread has its table; 2: the main thread has listed anew; 3: read
  std::vector<std::string> read;
  const auto wait_for = [&](int wanted) {
    std::unique_lock held(lock);
    changed.wait(held, [&] { return step == wanted; });
  };
  const auto go_to = [&](int next) {
    const std::lock_guard held(lock);
    step = next;
    changed.notify_all();
  };
  const auto read_entry = [&] {
    host::File file;
    const host::Error error = host::open_entry(listing, listing.entries[0], host::Share::deny_read_write, file);
    read.push_back(error == host::Error::none ? read_all(file) : error_text(error));
  };
  std::thread worker([&] {
    host::own_descriptor_table();
    read_entry();
    go_to(1);
    wait_for(2);
    read_entry();
    go_to(3);
  });
  wait_for(1);
  listing = host::Listing{};  // its number is free for the next listing's directory
  listing = listing_of("two");
  go_to(2);
  wait_for(3);
  worker.join();
  EXPECT_EQ(read, (std::vector<std::string>{"one", "two"}));
  read_entry();  // the main thread's own descriptors are untouched
  EXPECT_EQ(read.back(), "two");
}

}  // namespace
