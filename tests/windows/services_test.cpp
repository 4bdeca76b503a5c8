// The Win32 forms of both programs' services, on the test drive E:.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "control_program/doscalls.h"
#include "int21/dos.h"
#include "tests/windows/drive.h"

namespace {

// Each test starts with a fresh directory on E: as the current one, holding one file for each
// attribute that a search has to tell apart. gtest runs TearDown even after SetUp has skipped, so
// TearDown relies on nothing that SetUp made.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    if (prepare_test_drive(L'E').empty() || prepare_test_drive(L'D').empty())
      GTEST_SKIP() << "D: and E: are not test drives (see cmake/wine-run.sh)";
    // The four files are 1, 2, 3 and 4 bytes long, so a size or a read count also tells which file
    // was reached.
    write_file(L"E:\\WORK\\SUB\\A.TXT", "a");
    write_file(L"E:\\WORK\\SUB\\H.TXT", "hh", HIDDEN);
    write_file(L"E:\\WORK\\SUB\\S.TXT", "sss", SYSTEM);
    write_file(L"E:\\WORK\\SUB\\R.TXT", "rrrr", READONLY);
    // Without stored attributes the mask tests would fail for a reason that has nothing to do with
    // the services, so the tests are skipped instead.
    if (!has_attributes(L"E:\\WORK\\SUB\\H.TXT", HIDDEN) || !has_attributes(L"E:\\WORK\\SUB\\S.TXT", SYSTEM) ||
        !has_attributes(L"E:\\WORK\\SUB\\R.TXT", READONLY))
      GTEST_SKIP() << "this file system keeps no attributes for Wine";
    // A directory whose name fits *.TXT: a search that let directories through would show it, and
    // opening it has to be refused.
    make_directory(L"E:\\WORK\\SUB\\DIR.TXT");
    make_directory(L"D:\\DDIR");
    set_current_directory(L"E:\\WORK\\SUB");
  }
  void TearDown() override {
    // Windows keeps a process's current directory open, so staying on E: would hold the tree
    // against removal or renaming.
    set_current_directory(L"C:\\");
    // The directory remembered for D: belongs to the process, not to the fixture; left set, it
    // would reach later tests that expect the root of D:.
    set_drive_directory(L'D', L"");
  }
};

// Collects the names in the order the search gives them, one entry a call. Any result but NO_ERROR
// ends the loop, so a failed search looks the same as one without matches; tests that care about
// the code call DosFindFirst themselves.
std::vector<std::string> found_names(ULONG attribute) {
  std::vector<std::string> names;
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  for (APIRET result = DosFindFirst("*.TXT", search, attribute, found, count, FIL_STANDARD); result == NO_ERROR;
       result = DosFindNext(search, found, count))
    names.push_back(found.achName);
  DosFindClose(search);
  return names;
}

TEST_F(Services, SearchMaskSelectsHiddenAndSystemFiles) {
  using Names = std::vector<std::string>;
  // The mask adds hidden and system files to the plain ones. R.TXT is found without being asked
  // for, because read-only is no ground for leaving a file out, and DIR.TXT stays out under all
  // three masks.
  EXPECT_EQ(found_names(FILE_NORMAL), (Names{"A.TXT", "R.TXT"}));
  EXPECT_EQ(found_names(FILE_HIDDEN), (Names{"A.TXT", "H.TXT", "R.TXT"}));
  EXPECT_EQ(found_names(FILE_HIDDEN | FILE_SYSTEM), (Names{"A.TXT", "H.TXT", "R.TXT", "S.TXT"}));

  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  ASSERT_EQ(DosFindFirst("r.txt", search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(found.achName, "R.TXT");
  EXPECT_EQ(found.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM), FILE_READONLY);
  EXPECT_EQ(found.cbFile, 4u);
  // Packed as DOS does it, with the years since 1980 from bit 9, the month from bit 5 and the day
  // below: 6144 + 224 + 25 = 6393.
  EXPECT_EQ(found.fdateLastWrite, (12 << 9) | (7 << 5) | 25);
  // Hours start at bit 11 and minutes at bit 5, and the low five bits count steps of two seconds,
  // so 18 stands for 36 seconds: 28672 + 160 + 18 = 28850.
  EXPECT_EQ(found.ftimeLastWrite, (14 << 11) | (5 << 5) | 18);
  EXPECT_EQ(DosFindNext(search, found, count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  // The count goes in as the number of entries wanted and comes back as the number found. The
  // search that ran out left 0 in it, so it is set again before the next call.
  count = 1;
  // The name exists but is a directory, which the mask does not ask for: that is a search without
  // matches. A missing directory in the path, as below, is a different error.
  EXPECT_EQ(DosFindFirst("DIR.TXT", search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD),
            ERROR_NO_MORE_FILES);
  count = 1;
  EXPECT_EQ(DosFindFirst("NONE\\*.TXT", search, FILE_HIDDEN | FILE_SYSTEM, found, count, FIL_STANDARD),
            ERROR_PATH_NOT_FOUND);
}

TEST_F(Services, OpenSharesWithNoOneAndReadsToTheEnd) {
  HFILE file = 0;
  ULONG action = 0;
  // Forward slashes in the path have to work as well as backslashes.
  ASSERT_EQ(DosOpen("E:/WORK/SUB/R.TXT", file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr),
            NO_ERROR);
  EXPECT_THROW(HeldFile(L"E:\\WORK\\SUB\\R.TXT", true), std::runtime_error);  // no one may open it now
  FILESTATUS3 status;
  EXPECT_EQ(DosQueryFileInfo(file, FIL_STANDARD, status), NO_ERROR);
  EXPECT_EQ(status.cbFile, 4u);
  EXPECT_EQ(status.fdateLastWrite, (12 << 9) | (7 << 5) | 25);
  std::vector<std::uint8_t> buffer(16);
  ULONG actual = 0;
  // Asking for more than is left is no error; the end of the file shows in the count, here 4 of
  // 16.
  EXPECT_EQ(DosRead(file, buffer, 16, actual), NO_ERROR);
  EXPECT_EQ(actual, 4u);
  EXPECT_EQ(DosClose(file), NO_ERROR);

  EXPECT_EQ(DosOpen("DIR.TXT", file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosOpen("NUL", file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr),
            ERROR_ACCESS_DENIED);  // a device, not a file on a disk
  EXPECT_EQ(DosOpen("NONE.TXT", file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Services, CurrentDiskAndDirectoryOfEachDrive) {
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(disk, map), NO_ERROR);
  // Drives count from 1 for A:, which makes D: 4 and E: 5.
  EXPECT_EQ(disk, 5u);
  std::string directory;
  EXPECT_EQ(DosQueryCurrentDir(5, directory), NO_ERROR);
  // The answer has neither the drive nor a leading backslash, so a root directory comes back as an
  // empty string.
  EXPECT_EQ(directory, "WORK\\SUB");
  EXPECT_EQ(DosQueryCurrentDir(4, directory), NO_ERROR);
  EXPECT_EQ(directory, "");  // D: was never made current: its root
  // Changes what D: remembers while E: stays the current drive.
  set_drive_directory(L'D', L"D:\\DDIR");
  EXPECT_EQ(DosQueryCurrentDir(4, directory), NO_ERROR);
  EXPECT_EQ(directory, "DDIR");
  set_current_directory(L"E:\\");
  EXPECT_EQ(DosQueryCurrentDir(5, directory), NO_ERROR);
  EXPECT_EQ(directory, "");

  std::string text;
  // This service, unlike the one above, gives the whole path with its drive, and the root keeps
  // its backslash.
  EXPECT_EQ(dos::current_directory(text), 0);
  EXPECT_EQ(text, "E:\\");
  set_current_directory(L"E:\\WORK\\SUB");
  EXPECT_EQ(dos::current_directory(text), 0);
  EXPECT_EQ(text, "E:\\WORK\\SUB");
}

// The search has no handle: find_next gets nothing but the record, so the same record has to be
// passed on from find_first.
TEST_F(Services, FindRecordOfTheDosSearch) {
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first("r.txt", dos::ATTRIBUTE_HIDDEN | dos::ATTRIBUTE_SYSTEM, record), 0);
  // 0x07 keeps the read-only, hidden and system bits, so that another bit, such as archive, cannot
  // upset the comparison.
  EXPECT_EQ(record.bytes[dos::FIND_ATTRIBUTE] & 0x07, dos::ATTRIBUTE_READONLY);
  EXPECT_EQ(dos::find_time(record), (14 << 11) | (5 << 5) | 18);
  EXPECT_EQ(dos::find_date(record), (12 << 9) | (7 << 5) | 25);
  EXPECT_EQ(record.bytes[dos::FIND_SIZE], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record.bytes[dos::FIND_NAME])), "R.TXT");
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);

  ASSERT_EQ(dos::find_first("*.*", 0, record), 0);  // neither hidden nor system files, nor directories
  EXPECT_EQ(dos::find_name(record), "A.TXT");
  ASSERT_EQ(dos::find_next(record), 0);
  EXPECT_EQ(dos::find_name(record), "R.TXT");
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
}

// DOS lays the pattern over the 8.3 name field by field; Windows's own matching of long names
// does not take part.
TEST_F(Services, DosMatchesEightThreeFields) {
  write_file(L"E:\\WORK\\SUB\\REPORT.HTM", "htm");
  write_file(L"E:\\WORK\\SUB\\page.html", "html");
  // A pattern and the complete list of names it has to find, in order, with an attribute mask of
  // 0.
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"REPORT.HTML", {"REPORT.HTM"}},  // past the field's three characters nothing counts
      {"?.TXT", {"A.TXT", "R.TXT"}},
      {"REPORT", {}},
      {"NONE\\*.*", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    dos::FindRecord record;
    // An error ends this loop just as the end of the matches does, so both "REPORT" and
    // "NONE\\*.*" give an empty list; the check after the loop tells the missing directory apart
    // by its code.
    for (dos::Error e = dos::find_first(c.pattern, 0, record); e == 0; e = dos::find_next(record))
      names.emplace_back(dos::find_name(record));
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  dos::FindRecord record;
  EXPECT_EQ(dos::find_first("NONE\\*.*", 0, record), dos::ERROR_PATH_NOT_FOUND);
}

TEST_F(Services, StreamOpenErrorsAreDosCodes) {
  dos::Stream stream;
  EXPECT_EQ(dos::stream_open("NONE.TXT", "rb", stream), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(dos::stream_open("NONE\\A.TXT", "rb", stream), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::stream_open("DIR.TXT", "rb", stream), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(dos::stream_open("NUL", "rb", stream), dos::ERROR_ACCESS_DENIED);
  {
    // Held without sharing, so the open has to fail; the block ends the hold before the next one
    // begins.
    const HeldFile held(L"E:\\WORK\\SUB\\A.TXT", false);
    EXPECT_EQ(dos::stream_open("A.TXT", "rb", stream), dos::ERROR_SHARING_VIOLATION);
  }
  {
    const HeldFile held(L"E:\\WORK\\SUB\\A.TXT", true);
    ASSERT_EQ(dos::stream_open("A.TXT", "rb", stream), 0);  // compatibility mode shares
    dos::stream_close(stream);
  }
  ASSERT_EQ(dos::stream_open("A.TXT", "rb", stream), 0);
  std::vector<std::uint8_t> buffer(8);
  // The result counts items, here of one byte each: 1 of the 8 asked for.
  EXPECT_EQ(dos::stream_read(buffer, 1, buffer.size(), stream), 1u);
  dos::stream_close(stream);
}

// An open by path finds its directory part as DOS reads it where the system finds none as spelt.
TEST_F(Services, StreamOpenFindsDirectoryPartsAsDosReadsThem) {
  write_file(L"E:\\WORK\\SUB\\DIR.TXT\\IN.TXT", "in");
  // An extension field holds three characters, so DIR.TXTX is read as DIR.TXT. A second dot, as in
  // DIR.TXT.X, is not cut off in this way, and the path is not found.
  const struct {
    const char* path;
    dos::Error error;
  } cases[] = {
      {"DIR.TXTX\\IN.TXT", 0},
      {"e:\\work\\sub\\dir.txtx/in.txt", 0},
      {"DIR.TXT.X\\IN.TXT", dos::ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    dos::Stream stream;
    EXPECT_EQ(dos::stream_open(c.path, "rb", stream), c.error) << c.path;
    // Runs after a failed open too, so stream_close has to accept a stream that was not opened.
    dos::stream_close(stream);
  }
}

// Both searches keep their directory open, so that it is not renamed or removed while they hold it,
// and open their matches by the full path they found for it: a later current directory, with a file
// of the same name, changes nothing about which file is read.
TEST_F(Services, ASearchHoldsItsDirectoryAndOpensByThePathItFound) {
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 found;
  ASSERT_EQ(DosFindFirst("A.TXT", search, FILE_NORMAL, found, count, FIL_STANDARD), NO_ERROR);
  dos::FindRecord record;
  ASSERT_EQ(dos::find_first("A.TXT", 0, record), 0);
  set_current_directory(L"D:\\DDIR");  // which also lets go of E:\WORK\SUB
  // Seven bytes against the one byte of the file found, so the read counts below show which of the
  // two was opened.
  write_file(L"D:\\DDIR\\A.TXT", "another");
  // With the current directory moved away, it is the searches that stand in the way of the rename.
  EXPECT_FALSE(rename_entry(L"E:\\WORK\\SUB", L"E:\\WORK\\MOVED"));

  std::vector<std::uint8_t> buffer(16);
  HFILE file = 0;
  ULONG action = 0, actual = 0;
  ASSERT_EQ(DosOpen("A.TXT", file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
            NO_ERROR);
  EXPECT_EQ(DosRead(file, buffer, 16, actual), NO_ERROR);
  EXPECT_EQ(actual, 1u);  // E:\WORK\SUB\A.TXT's "a"
  EXPECT_EQ(DosClose(file), NO_ERROR);
  dos::Stream stream;
  ASSERT_EQ(dos::stream_open("A.TXT", "rb", stream), 0);
  EXPECT_EQ(dos::stream_read(buffer, 1, buffer.size(), stream), 1u);
  dos::stream_close(stream);

  // Both searches hold the directory, so both have to let go before the rename at the end can
  // succeed.
  EXPECT_EQ(DosFindClose(search), NO_ERROR);
  EXPECT_EQ(dos::find_next(record), dos::ERROR_NO_MORE_FILES);
  // A search that has run out lasts until the next find first (files read ahead may still open
  // through it); that one, here in the current directory, lets go of E:\WORK\SUB.
  dos::FindRecord other;
  EXPECT_NE(dos::find_first("NONE.TXT", 0, other), 0);
  EXPECT_TRUE(rename_entry(L"E:\\WORK\\SUB", L"E:\\WORK\\MOVED"));
}

}  // namespace
