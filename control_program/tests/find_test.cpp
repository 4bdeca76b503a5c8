/*
 * Runs searches over real files in a temporary tree and checks which names come back, in what
 * order, and with which result codes and counts. The fixture fixes the time zone and offers a
 * helper that drains a whole search into a list. The other tests drive the calls by hand, because
 * they look at what an open search changes: path queries and opens made between the first find and
 * the close. They change the tree on disk while the search is open, so the order of their steps
 * matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control_program/doscalls.h"
#include "tests/support/temp_tree.h"

namespace {

class Search : public ::testing::Test {
 protected:
  // The expected stamp is written out in UTC, so the machine's own zone must not shift it; tzset
  // makes the C library take up the new TZ.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Gives the matches in the order they are handed out. Any result but NO_ERROR ends the loop, so
  // a search that fails outright looks the same as one with no match: an empty list.
  std::vector<std::string> names(const std::string& pattern, ULONG attribute) {
    std::vector<std::string> found;
    HDIR search = HDIR_SYSTEM;
    ULONG count = 1;
    FILEFINDBUF3 record;
    for (APIRET result = DosFindFirst(pattern, search, attribute, record, count, FIL_STANDARD); result == NO_ERROR;
         result = DosFindNext(search, record, count))
      found.push_back(record.achName);
    DosFindClose(search);
    return found;
  }
  TempTree tree;
};

TEST_F(Search, TheMaskLetsHiddenFilesThroughOnlyWhenItNamesThem) {
  for (const char* name : {"b.txt", ".hidden.txt", "A.TXT"}) tree.write(name, "x");
  tree.make_directory("dir.txt");
  using Names = std::vector<std::string>;
  // The directory dir.txt fits the pattern too, yet is missing from all four lists.
  EXPECT_EQ(names(tree / "*.txt", FILE_NORMAL), (Names{"A.TXT", "b.txt"}));
  EXPECT_EQ(names(tree / "*.txt", FILE_SYSTEM), (Names{"A.TXT", "b.txt"}));
  EXPECT_EQ(names(tree / "*.txt", FILE_HIDDEN), (Names{".hidden.txt", "A.TXT", "b.txt"}));
  EXPECT_EQ(names(tree / "*.txt", FILE_HIDDEN | FILE_SYSTEM), (Names{".hidden.txt", "A.TXT", "b.txt"}));
}

TEST_F(Search, TheRecordHoldsTheMatchAndItsAttributes) {
  // The listing here gives no status: the record's stamp and size are cleared, and the path query
  // gives them, through the search, for the matches only.
  tree.write(".h", "hidden");
  // The stamp counts years from 1980 and seconds in twos: 1992 is stored as 12, and 37 seconds as
  // 18.
  tree.set_mtime(".h", utc_time(1992, 7, 25, 14, 5, 37));
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 record;
  // The pattern .H finds .h, so a search ignores case, while the path query below wants the exact
  // spelling.
  ASSERT_EQ(DosFindFirst(tree / ".H", search, FILE_HIDDEN, record, count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(record.achName, ".h");
  EXPECT_EQ(record.attrFile, FILE_HIDDEN);
  EXPECT_EQ(record.cbFile, 0u);
  FILESTATUS3 status;
  ASSERT_EQ(DosQueryPathInfo(tree / ".h", FIL_STANDARD, status), NO_ERROR);
  EXPECT_EQ(status.cbFile, 6u);
  EXPECT_EQ(status.fdateLastWrite, (12 << 9) | (7 << 5) | 25);
  EXPECT_EQ(status.ftimeLastWrite, (14 << 11) | (5 << 5) | 18);
  EXPECT_EQ(status.attrFile, FILE_HIDDEN);
  EXPECT_EQ(DosQueryPathInfo(tree / ".H", FIL_STANDARD, status), ERROR_FILE_NOT_FOUND);  // not spelt alike
  EXPECT_EQ(DosQueryPathInfo(tree / ".h", 2, status), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(::unlink((tree / ".h").c_str()), 0);
  EXPECT_EQ(DosQueryPathInfo(tree / ".h", FIL_STANDARD, status), ERROR_FILE_NOT_FOUND);  // gone since
  // The single match was already handed out by the first call, so this one finds the end and sets
  // the count back to 0.
  EXPECT_EQ(DosFindNext(search, record, count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
}

TEST_F(Search, WhatMatchesNothing) {
  tree.make_directory("dir");
  tree.write("file", "x");
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 record;
  const struct {
    std::string pattern;
    APIRET result;
  } cases[] = {
      {tree / "*.none", ERROR_NO_MORE_FILES},   {tree / "dir", ERROR_NO_MORE_FILES},  // directories never match
      {tree / "nodir/*", ERROR_PATH_NOT_FOUND}, {tree / "file/*", ERROR_PATH_NOT_FOUND},
      {tree / "", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // The count is also the number of matches asked for, and the case before left it at 0.
    count = 1;
    EXPECT_EQ(DosFindFirst(c.pattern, search, FILE_HIDDEN | FILE_SYSTEM, record, count, FIL_STANDARD), c.result)
        << c.pattern;
    EXPECT_EQ(count, 0u) << c.pattern;
  }
  // None of the failed searches stays open, so going on is an invalid handle and not the end of a
  // list.
  EXPECT_EQ(DosFindNext(search, record, count), ERROR_INVALID_HANDLE);
}

// DosOpen by a path that ends in a match's name opens that match, spelt alike, through the
// search's directory; once the search is closed, the path is opened.
TEST_F(Search, TheNameOfAMatchOpensItThroughTheSearch) {
  tree.make_directory("dir");
  tree.write("dir/Twin", "upper");
  tree.write("dir/twin", "lower");
  HDIR search = HDIR_SYSTEM;
  ULONG count = 1;
  FILEFINDBUF3 record;
  ASSERT_EQ(DosFindFirst(tree / "dir/T*", search, 0, record, count, FIL_STANDARD), NO_ERROR);
  // With the directory renamed, its old path leads nowhere, so an open that still succeeds must
  // have gone through the search.
  ASSERT_EQ(std::rename((tree / "dir").c_str(), (tree / "moved").c_str()), 0);
  // Gives the file's bytes, or the error number as text, so that both outcomes compare as strings;
  // 2 is ERROR_FILE_NOT_FOUND.
  const auto contents = [](const std::string& path) {
    HFILE file = 0;
    ULONG action = 0, actual = 0;
    if (const APIRET opened = DosOpen(path, file, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr))
      return "error " + std::to_string(opened);
    std::vector<std::uint8_t> buffer(16);
    DosRead(file, buffer, 16, actual);
    DosClose(file);
    return std::string(buffer.begin(), buffer.begin() + actual);
  };
  EXPECT_EQ(contents(tree / "DIR/twin"), "lower");
  EXPECT_EQ(contents(tree / "DIR/Twin"), "upper");
  EXPECT_EQ(contents(tree / "DIR/TWIN"), "error 2");  // no match spelt so: the path, whose directory is gone
  EXPECT_EQ(DosFindClose(search), NO_ERROR);
  // The same name opened a moment ago; with the search closed only the old path is left.
  EXPECT_EQ(contents(tree / "dir/twin"), "error 2");
}

}  // namespace
