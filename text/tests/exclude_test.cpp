/*
 * Tests the exclude patterns through their public functions, without touching a file system. A
 * table of patterns and paths covers matching, and two further tests cover the junk list and the
 * messages for bad patterns. Paths are plain strings, so whether one is a directory is told to
 * excluded_path by a flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/exclude.h"

namespace {

// One pattern tried on one path. directory says what the last component is; the ones before it are
// directories in any case.
struct Case {
  const char* pattern;
  const char* path;
  bool directory;
  bool fold;
  bool left_out;
};

TEST(Excludes, PatternsMatchNamesPathsAndDirectories) {
  const Case cases[] = {
      // No '/': a name at any depth, or a directory the path lies in.
      {"*.o", "a.o", false, false, true},
      {"*.o", "src/deep/a.o", false, false, true},
      {"*.o", "a.obj", false, false, false},
      {"build", "x/build/y.c", false, false, true},
      {"a?c", "abc", false, false, true},
      {"a?c", "a/c", false, false, false},
      {"caf?", "caf\xc3\xa9", false, false, true},  // '?' takes a whole UTF-8 character
      {"[ab]x", "bx", false, false, true},
      {"[!ab]x", "bx", false, false, false},
      {"[a-c]x", "cx", false, false, true},
      {"[]]x", "]x", false, false, true},
      {"caf[\xc3\xa8\xc3\xa9]", "caf\xc3\xa9", false, false, true},  // a set's members are characters
      {"caf[!e]", "caf\xc3\xa9", false, false, true},
      // With '/': the path below the root; '*' never takes a '/'.
      {"sub/*.txt", "sub/a.txt", false, false, true},
      {"sub/*.txt", "x/sub/a.txt", false, false, false},
      {"sub/*.txt", "sub/deeper/a.txt", false, false, false},
      {"/top", "top", false, false, true},
      {"/top", "x/top", false, false, false},
      {"a/b", "a/b/c/d", false, false, true},  // a directory matched leaves out all below it
      // Ending in '/': directories only.
      {".git/", ".git/config", false, false, true},
      {".git/", "x/.git", false, false, false},
      {".git/", "x/.git", true, false, true},
      // Case, as the paths pair.
      {"thumbs.db", "Thumbs.db", false, false, false},
      {"thumbs.db", "Thumbs.db", false, true, true},
      {"[a-z]x", "Bx", false, true, true},
      {"*", "", false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh set for each case, so that no earlier pattern can be the one that matches.
    Excludes excludes;
    // add_exclude returns a message only on failure, so an empty optional means the pattern was
    // taken.
    ASSERT_FALSE(add_exclude(excludes, c.pattern)) << c.pattern;
    EXPECT_EQ(excluded_path(excludes, c.path, c.directory, c.fold), c.left_out)
        << c.pattern << " on " << c.path << (c.directory ? " (directory)" : "") << (c.fold ? " folded" : "");
  }
}

TEST(Excludes, JunkIsMatchedWithoutCase) {
  Excludes excludes;
  add_junk_excludes(excludes);
  // fold is false here, so "a/THUMBS.DB" can match "Thumbs.db" only through the case rule the junk
  // patterns carry themselves.
  for (const char* path :
       {"Thumbs.db", "a/THUMBS.DB", "desktop.ini", "x/.DS_Store", "x/._photo.jpg",
        "System Volume Information/IndexerVolumeGuid", "$RECYCLE.BIN/S-1-5/desktop.ini", ".Trash-1000/files/a"})
    EXPECT_TRUE(excluded_path(excludes, path, false, false)) << path;
  // A pattern has to match the whole name, which spares "Thumbs.db.bak", and "RECYCLER/" takes
  // directories only, which spares a file of that name.
  for (const char* path : {"photo.jpg", "Thumbs.db.bak", "RECYCLER"})
    EXPECT_FALSE(excluded_path(excludes, path, false, false)) << path;
}

TEST(Excludes, BadPatternsAndFilesAreNamed) {
  Excludes excludes;
  EXPECT_EQ(add_exclude(excludes, "/"), "empty exclude pattern '/'");
  EXPECT_EQ(add_exclude(excludes, "a[b"), "exclude pattern 'a[b' has a '[' that no ']' closes");
  EXPECT_EQ(add_excludes_text(excludes, "# build output\r\n*.o\r\n\r\nx[\r\n"),
            "line 4: exclude pattern 'x[' has a '[' that no ']' closes");
  // The patterns before the bad line stay added.
  EXPECT_TRUE(excluded_path(excludes, "a.o", false, false));
  EXPECT_FALSE(excluded_path(excludes, "# build output", false, false));
}

}  // namespace
