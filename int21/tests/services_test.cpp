/*
 * Runs the DOS services against real files in a temporary tree on a POSIX host. The tests make
 * files under host names, search for or open them by DOS names, and compare names, record bytes,
 * contents and error codes. Two helpers carry much of this: one lists the names a pattern finds,
 * the other gives a file's content or its error as text. Order matters inside a test, because an
 * open may go through the names of the latest search, and a new find first changes which those
 * are.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "int21/dos.h"
#include "tests/support/temp_tree.h"

namespace {

// A failed find first and a search that runs out both just end the loop, so an empty list does not
// tell a missing directory from one without matches.
std::vector<std::string> all_names(const std::string& pattern, std::uint8_t attribute = dos::ATTRIBUTE_HIDDEN) {
  std::vector<std::string> names;
  dos::FindRecord record;
  for (dos::Error result = dos::find_first(pattern, attribute, record); result == 0; result = dos::find_next(record))
    names.emplace_back(dos::find_name(record));
  return names;
}

// An error comes back as text, "error 3" for instance, so one string comparison covers success and
// failure. A single read is made, so content past 4096 bytes would be cut off.
std::string read_through_stream(const std::string& path) {
  dos::Stream stream;
  if (const dos::Error error = dos::stream_open(path, "rb", stream)) return "error " + std::to_string(error);
  std::vector<std::uint8_t> buffer(4096);
  const std::size_t count = dos::stream_read(buffer, 1, buffer.size(), stream);
  dos::stream_close(stream);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

class DosServices : public ::testing::Test {
 protected:
  // DOS stamps hold local time. With the zone set to UTC, the times given to set_mtime through
  // utc_time appear unchanged in the record on a host in whatever zone.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  TempTree tree;
};

TEST_F(DosServices, FindRecordHoldsTheMatchAtItsOffsets) {
  tree.write("Report.dat", std::string(1234, 'x'));
  tree.set_mtime("Report.dat", utc_time(1992, 7, 25, 14, 5, 37));
  dos::FindRecord record;
  // A byte of the fields that the search left unwritten would show as 0xEE instead of the zeros
  // expected below.
  record.bytes.fill(0xEE);
  ASSERT_EQ(dos::find_first(tree / "*.DAT", dos::ATTRIBUTE_HIDDEN, record), 0);
  // The listing here gives no status: the search leaves it to find_status.
  EXPECT_TRUE(record.status_pending);
  EXPECT_EQ(record.size, 0u);
  dos::find_status(record);
  EXPECT_FALSE(record.status_pending);
  EXPECT_FALSE(record.status_failed);
  const auto& b = record.bytes;
  EXPECT_EQ(b[21], 0);
  // Hours, minutes and two-second units share 16 bits: 14:05:37 is 28672 + 160 + 18 = 0x70B2, with
  // 37 / 2 giving 18.
  EXPECT_EQ(b[22] | b[23] << 8, (14 << 11) | (5 << 5) | 18);  // odd second rounds down
  // Years count from 1980, so 1992 is stored as 12.
  EXPECT_EQ(b[24] | b[25] << 8, (12 << 9) | (7 << 5) | 25);
  EXPECT_EQ(b[26] | b[27] << 8 | b[28] << 16 | b[29] << 24, 1234);
  const std::string name(b.begin() + 30, b.end());
  // The length of 13 is given because a plain literal would stop at the first NUL. Ten characters
  // of name and three zeros fill the field.
  EXPECT_EQ(name, std::string("REPORT.DAT\0\0\0", 13));
  EXPECT_EQ(record.size, 1234u);
  EXPECT_EQ(dos::find_time(record), (14 << 11) | (5 << 5) | 18);
  EXPECT_EQ(dos::find_date(record), (12 << 9) | (7 << 5) | 25);
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
  // Asked again, a search that has run out gives the same answer.
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
}

TEST_F(DosServices, HiddenFilesCarryTheirAttribute) {
  tree.write(".hidden", "h");
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first(tree / "*", dos::ATTRIBUTE_HIDDEN, record), 0);
  EXPECT_EQ(dos::find_name(record), "HIDDEN~1");
  EXPECT_EQ(record.bytes[21], dos::ATTRIBUTE_HIDDEN);
  // Without the hidden attribute in the request the tree's single entry is passed over, so the
  // search finds nothing.
  EXPECT_EQ(dos::find_first(tree / "*", 0, record), dos::ERROR_NO_MORE_FILES);
}

TEST_F(DosServices, TheSizeFieldCannotWrapFromFourGibOn) {
  const std::string path = tree / "big.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate extends the file without writing data, so 5 GiB of size needs hardly any disk space.
  ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);
  ::close(fd);
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first(tree / "BIG.BIN", 0, record), 0);
  dos::find_status(record);
  // The AND of the four bytes is 0xFF just when each of them is, which means the field holds
  // 0xFFFFFFFF.
  EXPECT_EQ(record.bytes[26] & record.bytes[27] & record.bytes[28] & record.bytes[29], 0xFF);
  EXPECT_EQ(record.size, 5ull << 30);
}

TEST_F(DosServices, SearchesHandOutRegularFilesInOrder) {
  for (const char* name : {"b.txt", "A.TXT", "c.dat", "long file name.txt", ".hidden.txt"}) tree.write(name, "x");
  tree.make_directory("dir.txt");
  ::symlink("nowhere", (tree / "dangling.txt").c_str());
  // The order is that of the host names, not of the aliases: ".hidden.txt" comes first though it
  // is shown as HIDDEN~1.TXT. The directory and the dangling link match the pattern but are not
  // handed out.
  EXPECT_EQ(all_names(tree / "*.TXT"), (std::vector<std::string>{"HIDDEN~1.TXT", "A.TXT", "B.TXT", "LONGFI~1.TXT"}));
  EXPECT_EQ(all_names(tree / "*.TXT", 0), (std::vector<std::string>{"A.TXT", "B.TXT", "LONGFI~1.TXT"}));
  // The five files written above, again without the directory and the link.
  EXPECT_EQ(all_names(tree / "*.*").size(), 5u);
  dos::FindRecord record;
  EXPECT_EQ(dos::find_first(tree / "*.X", 0, record), dos::ERROR_NO_MORE_FILES);
  // A missing directory, or a file in a directory's place, is a path error; no match in a
  // directory that exists is ERROR_NO_MORE_FILES. A path that ends in a slash has no pattern and
  // gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(dos::find_first(tree / "NODIR/*.*", 0, record), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::find_first(tree / "B.TXT/*.*", 0, record), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::find_first(tree.path() + "/", 0, record), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
}

TEST_F(DosServices, TwoSearchesKeepTheirOwnPlace) {
  tree.make_directory("one");
  tree.make_directory("two");
  for (const char* name : {"one/a", "one/b", "two/c", "two/d"}) tree.write(name, "x");
  dos::FindRecord one, two;
  ASSERT_EQ(dos::find_first(tree / "ONE/*", 0, one), 0);
  ASSERT_EQ(dos::find_first(tree / "TWO/*", 0, two), 0);
  // Taken while the first match is in the record, so the copy and the original each have B ahead
  // of them.
  dos::FindRecord copy = one;
  ASSERT_EQ(dos::find_next(one), 0);
  ASSERT_EQ(dos::find_next(copy), 0);  // the state is in the record: a copy goes on from where it was
  EXPECT_EQ(dos::find_name(one), "B");
  EXPECT_EQ(dos::find_name(copy), "B");
  // The steps made through the other two records have not moved this search on.
  ASSERT_EQ(dos::find_next(two), 0);
  EXPECT_EQ(dos::find_name(two), "D");
}

TEST_F(DosServices, FindStatusCompletesACopyOfARecordWhileItsSearchLasts) {
  // Passes read ahead hold copies of records the search has gone on from: each is its own match's.
  tree.write("a", "alpha");
  tree.write("b", "bravo!");
  tree.write("c", "charlie");
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first(tree / "*", 0, record), 0);
  // The copies are made before their status is queried, so the sizes checked below must come from
  // the later find_status calls.
  dos::FindRecord a = record;
  ASSERT_EQ(dos::find_next(record), 0);
  dos::FindRecord b = record;
  ASSERT_EQ(dos::find_next(record), 0);
  const dos::FindRecord c = record;
  ASSERT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
  // The search has already handed b out, so its name is still in the copy when the file is gone
  // and just the status can fail.
  ASSERT_EQ(::unlink((tree / "b").c_str()), 0);
  dos::find_status(b);
  EXPECT_TRUE(b.status_failed);  // gone: cleared
  EXPECT_EQ(b.size, 0u);
  dos::find_status(a);
  EXPECT_FALSE(a.status_failed);
  // Five bytes is "alpha", the copy's own match; "charlie", where the search stopped, would give
  // 7.
  EXPECT_EQ(a.size, 5u);
  dos::find_status(a);  // complete already: nothing is queried again
  EXPECT_EQ(a.size, 5u);
  dos::FindRecord other;
  // This find first goes through another record and finds nothing, yet it ends the earlier search,
  // which had run out.
  ASSERT_EQ(dos::find_first(tree / "NONE", 0, other), dos::ERROR_NO_MORE_FILES);
  // c is const and find_status writes to its argument, so a copy is completed instead.
  dos::FindRecord late = c;
  dos::find_status(late);  // its search has ended
  EXPECT_TRUE(late.status_failed);
}

TEST_F(DosServices, TheNamesOfTheLatestSearchOpenItsMatchesUntilTheNextFindFirst) {
  tree.write("long name a.txt", "first");
  tree.write("long name b.txt", "second");
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first(tree / "*.TXT", 0, record), 0);
  ASSERT_EQ(dos::find_next(record), 0);
  // A name made since would take LONGNA~1.TXT if the alias were worked out again; the directory
  // part of the path is only what is shown.
  tree.write("long name 0.txt", "zero");
  // The search met "long name a.txt" first, so its ~1 still stands for that file although "long
  // name 0.txt" now sorts ahead of it.
  EXPECT_EQ(read_through_stream(tree / "LONGNA~1.TXT"), "first");
  EXPECT_EQ(read_through_stream(tree / "LONGNA~2.TXT"), "second");
  // There is no directory OTHER: the open succeeds because the name is found among the search's
  // matches.
  EXPECT_EQ(read_through_stream(tree / "OTHER/LONGNA~1.TXT"), "first");
  // A search that has run out lasts until the next find first: passes read ahead may still open
  // through it.
  ASSERT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
  EXPECT_EQ(read_through_stream(tree / "LONGNA~2.TXT"), "second");
  dos::FindRecord other;
  ASSERT_EQ(dos::find_first(tree / "NONE.*", 0, other), dos::ERROR_NO_MORE_FILES);
  // The new find first has replaced the old names. The alias is worked out from the directory as
  // it is now, where "long name 0.txt" comes first and takes ~1.
  EXPECT_EQ(read_through_stream(tree / "LONGNA~1.TXT"), "zero");  // by the path alone
}

TEST_F(DosServices, AliasesAndCaseVariantsOpenTheFileTheyStandFor) {
  tree.write("my long name.markdown", "123456789");
  tree.write("README.TXT", "upper");
  // Differs from the name above by case alone, so the test needs a case-sensitive file system.
  // Both would be README.TXT; the first in order keeps it and this one becomes README~1.TXT.
  tree.write("readme.txt", "lower");
  tree.write("Mixed.Txt", "mixed");
  tree.make_directory("Long Directory");
  tree.write("Long Directory/inner file.txt", "inner");
  EXPECT_EQ(all_names(tree / "*.*", 0),
            (std::vector<std::string>{"MIXED.TXT", "MYLONG~1.MAR", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(all_names(tree / "LONGDI~1/*.*"), (std::vector<std::string>{"INNERF~1.TXT"}));
  // An alias or a long name opens its file in either case, and a directory on the way may be given
  // by either form too.
  const struct {
    std::string path;
    std::string content;
  } cases[] = {
      {tree / "MYLONG~1.MAR", "123456789"},
      {tree / "README.TXT", "upper"},
      {tree / "README~1.TXT", "lower"},
      {tree / "readme~1.txt", "lower"},
      {tree / "MIXED.TXT", "mixed"},
      {tree / "my long name.markdown", "123456789"},
      {tree / "MY LONG NAME.markdown", "123456789"},
      {tree / "LONGDI~1/INNERF~1.TXT", "inner"},
      {tree / "LONG DIRECTORY/INNERF~1.TXT", "inner"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_through_stream(c.path), c.content) << c.path;
}

// Where no directory has the name given, the name as DOS reads it: cut to 8.3, without a dot at
// its end. A directory that has the name given is still the one found.
TEST_F(DosServices, DirectoryComponentsAsDosReadsThem) {
  for (const char* directory : {"ABCDEFGH", "EXT.DIR", "sub", "LONGNAME", "LONGNAMEX", "Long Name Dir"}) {
    // The file inside holds its directory's own name, so the content read back tells which
    // directory a path led to.
    tree.make_directory(directory);
    tree.write(std::string(directory) + "/IN.TXT", directory);
  }
  // LONGNAMEX exists and is found whole, while LONGNAMEXY does not and is cut to LONGNAME.
  // "LONGNA~1." loses its dot and is then an alias, held by "Long Name Dir"; LONGNAMEX, later in
  // the order, has LONGNA~2. A second dot leaves no DOS reading, so those two cases find nothing.
  const struct {
    std::string directory;
    std::string content;  // "" for none
  } cases[] = {
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"abcdefghij", "ABCDEFGH"},
      {"EXT.DIRX", "EXT.DIR"},
      {"SUB.", "sub"},
      {"LONGNAMEX", "LONGNAMEX"},
      {"LONGNAMEXY", "LONGNAME"},
      {"LONGNA~1.", "Long Name Dir"},
      {"LONG NAME DIR", "Long Name Dir"},
      {"EXT.DIR.X", ""},
      {"SUB..", ""},
      {"ABCDEFGHIJ/../SUB./", "sub"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> found = all_names(tree / (c.directory + "/*.*"));
    EXPECT_EQ(found, c.content.empty() ? std::vector<std::string>{} : std::vector<std::string>{"IN.TXT"})
        << c.directory;
    // Error 3 is ERROR_PATH_NOT_FOUND: the failure lies in the directory, not in IN.TXT.
    EXPECT_EQ(read_through_stream(tree / (c.directory + "/IN.TXT")), c.content.empty() ? "error 3" : c.content)
        << c.directory;
  }
}

TEST_F(DosServices, AKeptViewIsRemadeWhenTheDirectoryChanged) {
  tree.make_directory("sub");
  tree.write("sub/first long name.txt", "first");
  // The search and the open below both read the directory before it is replaced, so that a view of
  // it may be kept.
  EXPECT_EQ(all_names(tree / "sub/*.*"), (std::vector<std::string>{"FIRSTL~1.TXT"}));
  EXPECT_EQ(read_through_stream(tree / "SUB/FIRSTL~1.TXT"), "first");
  // The same path, a new directory (perhaps on the same inode) and a new name in it.
  std::filesystem::remove_all(tree / "sub");
  tree.make_directory("sub");
  tree.write("sub/second long name.txt", "second");
  tree.make_directory("sub/inner directory");
  tree.write("sub/inner directory/f", "inner");
  EXPECT_EQ(read_through_stream(tree / "SUB/SECOND~1.TXT"), "second");
  // The new subdirectory is reached by its alias, so directory components must come from the new
  // listing as well.
  EXPECT_EQ(read_through_stream(tree / "SUB/INNERD~1/F"), "inner");
}

TEST_F(DosServices, AKeptViewIsNotUsedOnceItsDirectoryChanged) {
  // A new name that sorts first takes the alias the old one had: a view kept from before the change
  // would open the old file under it.
  tree.write("long name two.txt", "two");
  // While it is alone this file has ~1; the open also gives the service a view it could keep.
  EXPECT_EQ(read_through_stream(tree / "LONGNA~1.TXT"), "two");
  tree.write("long name one.txt", "one");
  EXPECT_EQ(read_through_stream(tree / "LONGNA~1.TXT"), "one");
  // "one" sorts before "two", so the older file has moved from ~1 to ~2.
  EXPECT_EQ(read_through_stream(tree / "LONGNA~2.TXT"), "two");
}

TEST_F(DosServices, FailedOpensGiveTheDosErrorCode) {
  tree.make_directory("sub");
  tree.write("file", "x");
  ::mkfifo((tree / "fifo").c_str(), 0644);
  dos::Stream stream;
  EXPECT_EQ(dos::stream_open(tree / "NONE", "rb", stream), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(dos::stream_open(tree / "NODIR/FILE", "rb", stream), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::stream_open(tree / "FILE/FILE", "rb", stream), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::stream_open(tree / "SUB", "rb", stream), dos::ERROR_ACCESS_DENIED);
  // A FIFO is refused at once; a blocking open for reading would wait for a writer and hang the
  // test.
  EXPECT_EQ(dos::stream_open(tree / "FIFO", "rb", stream), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(dos::stream_open(tree / "FILE", "r+b", stream), dos::ERROR_INVALID_ACCESS);
  // With every descriptor taken there is no handle left for the file.
  std::vector<int> taken{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  ASSERT_GE(taken.front(), 0);
  // dup gives a new descriptor until the process reaches its limit and then -1, which ends the
  // loop.
  for (int fd = ::dup(taken.front()); fd >= 0; fd = ::dup(taken.front())) taken.push_back(fd);
  EXPECT_EQ(dos::stream_open(tree / "FILE", "rb", stream), dos::ERROR_TOO_MANY_OPEN_FILES);
  for (int fd : taken) ::close(fd);
  // The same open works once the descriptors are closed, so their lack was the sole cause of the
  // failure.
  EXPECT_EQ(dos::stream_open(tree / "FILE", "rb", stream), 0);
}

TEST_F(DosServices, CompatibilityModeFailsOnlyForAnExclusiveLock) {
  tree.write("LOCKED.DAT", "locked");
  const int holder = ::open((tree / "LOCKED.DAT").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file, not to the process, so the stream's separate open in
  // this same process still meets it.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  dos::Stream stream;
  EXPECT_EQ(dos::stream_open(tree / "LOCKED.DAT", "rb", stream), dos::ERROR_SHARING_VIOLATION);
  // Turns the holder's exclusive lock into a shared one, which does not stop a compatibility open.
  ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(read_through_stream(tree / "LOCKED.DAT"), "locked");
  // The open takes no lock of its own: an exclusive lock can still be had while it is open.
  ASSERT_EQ(dos::stream_open(tree / "LOCKED.DAT", "rb", stream), 0);
  ::flock(holder, LOCK_UN);
  // A shared lock kept by the open stream would make this fail at once with LOCK_NB.
  EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  dos::stream_close(stream);
  ::close(holder);
}

TEST_F(DosServices, StreamReadsUntranslatedBytesAndStopsAtTheEnd) {
  // The length keeps the NUL and the b behind it in the string. A text-mode read could change \r\n
  // or stop at 0x1A, the DOS end-of-file mark.
  const std::string data = std::string("a\r\n\x1A\0b", 6) + std::string(5000, 'z');
  tree.write("DATA.BIN", data);
  dos::Stream stream;
  ASSERT_EQ(dos::stream_open(tree / "DATA.BIN", "rb", stream), 0);
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_EQ(dos::stream_read(buffer, 1, 4096, stream), 4096u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), data.substr(0, 6));
  // 5006 bytes in total, so the second read gives the remaining 910.
  EXPECT_EQ(dos::stream_read(buffer, 1, 4096, stream), data.size() - 4096);
  // The end of the file is a count of 0 with the error flag still clear, which is how a caller
  // tells it from a failed read.
  EXPECT_EQ(dos::stream_read(buffer, 1, 4096, stream), 0u);
  EXPECT_FALSE(stream.error);
  dos::stream_close(stream);
}

TEST_F(DosServices, CurrentDirectoryText) {
  // The working directory belongs to the whole process, so it is noted here and set back at the
  // end for the tests that follow.
  const std::string before = [] {
    std::string text;
    dos::current_directory(text);
    return text;
  }();
  ASSERT_EQ(::chdir(tree.path().c_str()), 0);
  std::string text;
  EXPECT_EQ(dos::current_directory(text), 0);
  EXPECT_EQ(text, tree.path());
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(dos::current_directory(text), 0);
  // The root is a single slash, while the tree's path above comes without one at its end.
  EXPECT_EQ(text, "/");
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

}  // namespace
